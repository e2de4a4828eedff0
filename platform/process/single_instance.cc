#include "platform/process/single_instance.h"

#include <sys/file.h>

#include <cerrno>
#include <set>
#include <string>

#include "platform/base/error.h"
#include "platform/files/fd.h"
#include "platform/files/file_failure.h"
#include "platform/files/owner_only.h"
#include "platform/process/program_folder.h"

namespace velmori {

namespace {

std::string LockName(std::string_view program_name) {
  if (program_name.empty() || program_name == "." || program_name == ".." ||
      program_name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    throw Failure(err::kBadFileNameOrNumber, "AnotherInstanceRunning",
                  "not a program name: " + std::string(program_name));
  }
  // Only ASCII letters fold: the bytes of a UTF-8 name such as "集計" stay.
  std::string name(program_name);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

}  // namespace

bool AnotherInstanceRunning(std::string_view program_name) {
  // Lock files this process holds: a second lock on the same file from here
  // would only meet our own.
  static std::set<std::string> held;
  const std::string path = (RunFolder() / (LockName(program_name) + ".lock")).string();
  if (held.count(path) != 0) return false;

  // Owner-only: another account that could open the file could hold its
  // lock and keep the program from ever running. Close-on-exec: a program
  // we start must not keep our lock alive.
  Fd fd = OpenOwnerOnlyFile(path, "AnotherInstanceRunning");
  int rc;
  do {
    rc = flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    if (errno == EWOULDBLOCK) return true;
    throw FileFailure("AnotherInstanceRunning", "cannot lock", path, errno);
  }
  // The descriptor stays open on purpose: the lock lives as long as we do.
  fd.release();
  held.insert(path);
  return false;
}

}  // namespace velmori
