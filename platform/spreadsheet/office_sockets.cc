#include "platform/spreadsheet/office_sockets.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <rtl/digest.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/base/error.h"
#include "platform/spreadsheet/spreadsheet.h"

namespace velmori::office {
namespace {

constexpr std::string_view kConnectionPrefix = "velmori_office_";

// The runtime's own choice, made again here: the first of the two folders
// that this account may write to.
std::filesystem::path SocketFolder() {
  for (const char* folder : {"/tmp", "/var/tmp"}) {
    if (access(folder, W_OK) == 0) return folder;
  }
  throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                "Cannot start the office: neither /tmp nor /var/tmp can be written, where it "
                "makes its sockets.");
}

// The runtime names its sockets after the real user id.
std::string SocketFileName(std::string_view name) {
  return "OSL_PIPE_" + std::to_string(getuid()) + "_" + std::string(name);
}

std::string Hex(const uint8_t* bytes, size_t size, bool pad) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    if (pad || bytes[i] >= 0x10) text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

// The id of the program a connection name belongs to; 0 for another name.
pid_t ProgramOf(std::string_view file_name) {
  const std::string prefix = SocketFileName(kConnectionPrefix);
  if (file_name.substr(0, prefix.size()) != prefix) return 0;
  file_name.remove_prefix(prefix.size());
  pid_t pid = 0;
  size_t i = 0;
  for (; i < file_name.size() && i < 9 && file_name[i] >= '0' && file_name[i] <= '9'; ++i) {
    pid = pid * 10 + (file_name[i] - '0');
  }
  return i < file_name.size() && file_name[i] == '_' ? pid : 0;
}

bool ProgramRuns(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// Whether nothing listens on the socket at `path`. A socket whose queue is
// full answers later, so it counts as answering.
bool NothingAnswers(const std::filesystem::path& path) {
  sockaddr_un address{};
  if (path.native().size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool refused =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      errno == ECONNREFUSED;
  close(fd);
  return refused;
}

}  // namespace

std::string NewConnectionName() {
  uint8_t bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                    "Cannot start the office: no random name for its connection: " +
                        std::system_category().message(errno) + ".");
    }
    got += static_cast<size_t>(n);
  }
  return std::string(kConnectionPrefix) + std::to_string(getpid()) + "_" +
         Hex(bytes, sizeof bytes, true);
}

std::filesystem::path ConnectionSocket(const std::string& name) {
  return SocketFolder() / SocketFileName(name);
}

std::filesystem::path InstanceSocket(const ::rtl::OUString& profile_url) {
  // The office hashes the URL's UTF-16 code units as they lie in memory
  // and writes each byte of the hash without a leading zero.
  uint8_t md5[RTL_DIGEST_LENGTH_MD5];
  rtl_digest_MD5(profile_url.getStr(), static_cast<sal_uInt32>(profile_url.getLength()) * 2, md5,
                 sizeof md5);
  return SocketFolder() / SocketFileName("SingleOfficeIPC_" + Hex(md5, sizeof md5, false));
}

void RemoveLeftConnections() {
  const std::filesystem::path folder = SocketFolder();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::filesystem::path path = entry.path();
    const pid_t program = ProgramOf(path.filename().native());
    if (program <= 0 || ProgramRuns(program)) continue;
    // Only this account's own: the folder holds other accounts' files
    // too, which root could remove.
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
      continue;
    }
    if (NothingAnswers(path)) unlink(path.c_str());
  }
}

}  // namespace velmori::office
