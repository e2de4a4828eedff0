/*
 * Runs the owner-only helpers in a temporary folder under an empty umask, so every mode seen was
 * set by the helpers or the test. New entries come out 0600 and 0700, and old ones of ours are
 * narrowed with their content kept. Links, FIFOs, hard links and other accounts' entries are
 * refused and left as they were. Cases that give entries to user 65534 run only as the superuser.
 */
#include "platform/files/owner_only.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "platform/base/error.h"
#include "testsupport/expect_failure.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

class OwnerOnlyTest : public ::testing::Test {
 protected:
  // The umask is process-wide, so the destructor puts it back. Because old_umask_ is declared
  // before temp_, the temporary folder is already made under the cleared umask.
  OwnerOnlyTest() : old_umask_(umask(0)) {}
  ~OwnerOnlyTest() override { umask(old_umask_); }

  fs::path Path(const std::string& name) const { return temp_.Path(name); }
  // Returns lstat's whole st_mode, type bits included, so a link reports itself; a missing name
  // gives 0.
  static mode_t Mode(const fs::path& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
  }

  mode_t old_umask_;
  test::TempFolder temp_{"velmori-owner-only"};
};

TEST_F(OwnerOnlyTest, NewOnesAreTheOwnersAloneAndOldOnesAreMadeSo) {
  // Made under no umask at all, they still let no one else in.
  MakeOwnerOnlyFolder(Path("run"), "test");
  EXPECT_EQ(Mode(Path("run")), S_IFDIR | 0700u);
  {
    const Fd fd = OpenOwnerOnlyFile(Path("run/a.lock"), "test");
    EXPECT_TRUE(fd.valid());
  }
  EXPECT_EQ(Mode(Path("run/a.lock")), S_IFREG | 0600u);

  // Left by an older installation, open to everyone: taken back, content
  // and all.
  ASSERT_EQ(mkdir(Path("old").c_str(), 0777), 0);
  // OpenOwnerOnlyFile passes no O_TRUNC, so this content is still there after the open.
  temp_.Write("old/b.lock", "kept");
  ASSERT_EQ(chmod(Path("old/b.lock").c_str(), 0666), 0);
  MakeOwnerOnlyFolder(Path("old"), "test");
  OpenOwnerOnlyFile(Path("old/b.lock"), "test");
  EXPECT_EQ(Mode(Path("old")), S_IFDIR | 0700u);
  EXPECT_EQ(Mode(Path("old/b.lock")), S_IFREG | 0600u);
  EXPECT_EQ(temp_.Read("old/b.lock"), "kept");
}

// Whatever stands in a lock file's or folder's place is refused, and a
// link leads nowhere: its target is neither made nor changed.
TEST_F(OwnerOnlyTest, NothingButAFileOrFolderOfItsOwnIsTaken) {
  temp_.Write("target", "untouched");
  ASSERT_EQ(chmod(Path("target").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(Path("target-folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0666), 0);
  fs::create_symlink(Path("target"), Path("link"));
  fs::create_symlink(Path("nowhere"), Path("dangling"));
  fs::create_symlink(Path("target-folder"), Path("folder-link"));
  fs::create_hard_link(Path("target"), Path("hard-link"));

  // target-folder fails with "cannot open": opening a folder read-write fails with EISDIR, which
  // is neither ELOOP nor ENOTDIR. FailOpen therefore falls through to FileFailure, whose number
  // for EISDIR is kPathFileAccess like every other row's.
  const struct {
    const char* name;
    std::function<void(const fs::path&)> open;
    // For MakeOwnerOnlyFolder, mkdir on any existing name, a dangling link included, gives EEXIST,
    // which is passed over. The O_NOFOLLOW directory open then fails, and FailOpen's lstat tells a
    // link apart from a file or FIFO.
    const char* says;
  } cases[] = {
      {"link", [](const fs::path& p) { OpenOwnerOnlyFile(p, "test"); }, "symbolic link"},
      {"dangling", [](const fs::path& p) { OpenOwnerOnlyFile(p, "test"); }, "symbolic link"},
      {"fifo", [](const fs::path& p) { OpenOwnerOnlyFile(p, "test"); }, "not a regular file"},
      {"target-folder", [](const fs::path& p) { OpenOwnerOnlyFile(p, "test"); }, "cannot open"},
      {"folder-link", [](const fs::path& p) { MakeOwnerOnlyFolder(p, "test"); }, "symbolic link"},
      {"dangling", [](const fs::path& p) { MakeOwnerOnlyFolder(p, "test"); }, "symbolic link"},
      {"target", [](const fs::path& p) { MakeOwnerOnlyFolder(p, "test"); }, "not a folder"},
      {"fifo", [](const fs::path& p) { MakeOwnerOnlyFolder(p, "test"); }, "not a folder"},
      {"link", [](const fs::path& p) { OpenOwnFileToRead(p, "test"); }, "symbolic link"},
      {"fifo", [](const fs::path& p) { OpenOwnFileToRead(p, "test"); }, "not a regular file"},
      {"link", [](const fs::path& p) { OpenPlacedFile(p, O_RDWR, 0, "test"); }, "symbolic link"},
      {"dangling", [](const fs::path& p) { OpenPlacedFile(p, O_RDWR | O_CREAT, 0644, "test"); },
       "symbolic link"},
      {"fifo", [](const fs::path& p) { OpenPlacedFile(p, O_RDONLY, 0, "test"); },
       "not a regular file"},
      {"hard-link", [](const fs::path& p) { OpenPlacedFile(p, O_RDWR, 0, "test"); },
       "has another name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused entry keeps its mode, because Claim reaches fchmod only after the type and owner
    // checks pass.
    const mode_t before = Mode(Path(c.name));
    test::ExpectFailureFrom("test", err::kPathFileAccess, [&] { c.open(Path(c.name)); }, {c.says});
    EXPECT_EQ(Mode(Path(c.name)), before);
  }
  // O_NOFOLLOW refused the O_CREAT open through the dangling link, so its target was never made.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("nowhere"))));
  EXPECT_EQ(Mode(Path("target")), S_IFREG | 0644u);
  EXPECT_EQ(temp_.Read("target"), "untouched");
  EXPECT_EQ(Mode(Path("target-folder")), S_IFDIR | 0755u);
}

TEST_F(OwnerOnlyTest, AnotherAccountsFileOrFolderIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser may give a file away";
  temp_.Write("theirs.lock", "");
  ASSERT_EQ(chmod(Path("theirs.lock").c_str(), 0666), 0);
  ASSERT_EQ(mkdir(Path("theirs").c_str(), 0777), 0);
  for (const char* name : {"theirs.lock", "theirs"}) {
    ASSERT_EQ(chown(Path(name).c_str(), 65534, 65534), 0);
  }
  // CheckOurs throws before Claim reaches fchmod, so the 0666 and 0777 checked below stay as they
  // are.
  test::ExpectFailure(err::kPermissionDenied,
                      [&] { OpenOwnerOnlyFile(Path("theirs.lock"), "test"); }, {"another account"});
  test::ExpectFailure(err::kPermissionDenied, [&] { MakeOwnerOnlyFolder(Path("theirs"), "test"); },
                      {"another account"});
  test::ExpectFailure(err::kPermissionDenied,
                      [&] { OpenOwnFileToRead(Path("theirs.lock"), "test"); }, {"another account"});
  // Nor are they changed: they are not ours to change.
  EXPECT_EQ(Mode(Path("theirs.lock")), S_IFREG | 0666u);
  EXPECT_EQ(Mode(Path("theirs")), S_IFDIR | 0777u);
  // A file another account may place is taken whoever owns it.
  EXPECT_TRUE(OpenPlacedFile(Path("theirs.lock"), O_RDWR, 0, "test").valid());
}

// Files that may be missing: none is made unless asked, and a file of ours
// is read as it stands, its mode left alone.
TEST_F(OwnerOnlyTest, FilesToReadOrPlacedAreTakenAsTheyStand) {
  // The test expects errno to still hold the failed open's ENOENT when it is read after the call.
  EXPECT_FALSE(OpenOwnFileToRead(Path("none"), "test").valid());
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(OpenPlacedFile(Path("none"), O_RDWR, 0, "test").valid());
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(fs::exists(Path("none")));
  // Under the empty umask the file gets exactly the 0644 asked for: OpenPlacedFile neither narrows
  // the mode nor checks the owner.
  EXPECT_TRUE(OpenPlacedFile(Path("made"), O_RDWR | O_CREAT, 0644, "test").valid());
  EXPECT_EQ(Mode(Path("made")), S_IFREG | 0644u);

  temp_.Write("ours", "read");
  ASSERT_EQ(chmod(Path("ours").c_str(), 0644), 0);
  const Fd fd = OpenOwnFileToRead(Path("ours"), "test");
  char byte = 0;
  EXPECT_EQ(read(fd.get(), &byte, 1), 1);
  EXPECT_EQ(byte, 'r');
  EXPECT_EQ(Mode(Path("ours")), S_IFREG | 0644u);
}

// A socket bound at `path`, with the mode the fixture's empty umask
// leaves changed to `mode`; nothing listens on it.
void BindSocket(const fs::path& path, mode_t mode) {
  // The socket file stays after close, and that file is all OwnerOnlySocketThere looks at, so
  // nothing needs to listen.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed address, and a copy of at most one byte less than sun_path, keep the name
  // NUL-terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  close(fd);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// A socket is trusted only as this account's alone, in a folder where no
// other account can put another in its place.
TEST_F(OwnerOnlyTest, ASocketIsTrustedOnlyAsTheOwnersAloneWhereNoOneCanSwapIt) {
  ASSERT_EQ(mkdir(Path("open").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(Path("sticky").c_str(), 0777), 0);
  ASSERT_EQ(chmod(Path("sticky").c_str(), 01777), 0);
  BindSocket(Path("ours"), 0700);
  BindSocket(Path("sticky/ours"), 0600);
  BindSocket(Path("open-to-all"), 0777);
  BindSocket(Path("open/ours"), 0700);
  temp_.Write("file", "");
  fs::create_symlink(Path("ours"), Path("link"));
  // The false for a missing name comes only after its folder has passed the check.
  EXPECT_FALSE(OwnerOnlySocketThere(Path("missing"), "test"));
  EXPECT_TRUE(OwnerOnlySocketThere(Path("ours"), "test"));
  EXPECT_TRUE(OwnerOnlySocketThere(Path("sticky/ours"), "test"));

  // The folder is checked before the name, so open/missing fails even though nothing is there.
  // Each message must contain the parent path, which a message naming the socket's own path also
  // does. open-to-all fails on mode & 077, printed as 0777.
  const struct {
    const char* name;
    int number;
    const char* says;
  } refused[] = {
      {"open-to-all", err::kPermissionDenied, "open to other accounts (mode 0777)"},
      {"open/ours", err::kPermissionDenied, "lets other accounts replace"},
      {"open/missing", err::kPermissionDenied, "lets other accounts replace"},
      {"file", err::kPathFileAccess, "not a socket"},
      {"link", err::kPathFileAccess, "symbolic link"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    test::ExpectFailureFrom("test", r.number, [&] { OwnerOnlySocketThere(Path(r.name), "test"); },
                            {Path(r.name).parent_path().string(), r.says});
  }

  if (geteuid() != 0) GTEST_SKIP() << "only the superuser may give a socket away";
  BindSocket(Path("theirs"), 0700);
  // The mode and the folder both pass, so only the owner check is left to fail.
  ASSERT_EQ(lchown(Path("theirs").c_str(), 65534, 65534), 0);
  test::ExpectFailure(err::kPermissionDenied, [&] { OwnerOnlySocketThere(Path("theirs"), "test"); },
                      {"another account (user 65534)"});
}

// A folder a link of ours may lead to: found through links once, and
// only where no other account can move it or a folder above it.
TEST_F(OwnerOnlyTest, AFolderToLinkToLiesWhereNoOtherAccountCanMoveIt) {
  // tree/raw is writable by all yet accepted, because only the folders above the result are
  // checked for others' writes.
  ASSERT_EQ(mkdir(Path("tree").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("tree/raw").c_str(), 0777), 0);  // written by others: theirs to fill
  ASSERT_EQ(symlink("tree/raw", Path("via-link").c_str()), 0);
  // sticky/raw is ours under a sticky folder, so it is kept. open and group let others write with
  // no sticky bit; group does so through its group bit alone.
  ASSERT_EQ(mkdir(Path("sticky").c_str(), 01777), 0);
  ASSERT_EQ(mkdir(Path("sticky/raw").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("open").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(Path("open/raw").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("group").c_str(), 0775), 0);
  ASSERT_EQ(mkdir(Path("group/raw").c_str(), 0755), 0);
  temp_.Write("tree/file", "");
  // The result is compared canonically, since the temporary folder's own path may pass through
  // links.
  const fs::path real = fs::canonical(Path("tree/raw"));

  // The walk climbs to the root, so accepted rows also need every folder above the temporary one
  // to pass. nowhere fails in canonical with ENOENT, which is numbered kPathNotFound.
  const struct {
    const char* path;
    fs::path resolved;  // empty: refused
    int number;
    std::string says;
  } cases[] = {
      {"tree/raw", real},
      {"via-link", real},
      {"sticky/raw", fs::canonical(Path("sticky/raw"))},
      {"open/raw", {}, err::kPermissionDenied, "open may be changed by another account"},
      {"group/raw", {}, err::kPermissionDenied, "mode 0775"},
      {"tree/file", {}, err::kPathFileAccess, "is not a folder"},
      {"nowhere", {}, err::kPathNotFound, "nowhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (!c.resolved.empty()) {
      EXPECT_EQ(ResolveFolderOthersCannotMove(Path(c.path), "test"), c.resolved);
    } else {
      test::ExpectFailure(c.number, [&] { ResolveFolderOthersCannotMove(Path(c.path), "test"); },
                          {c.says});
    }
  }
}

TEST_F(OwnerOnlyTest, AFolderBeneathAnotherAccountsFolderIsNotLinkedTo) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser may give a folder away";
  ASSERT_EQ(mkdir(Path("theirs").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("theirs/raw").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("sticky").c_str(), 01777), 0);
  ASSERT_EQ(mkdir(Path("sticky/raw").c_str(), 0755), 0);
  ASSERT_EQ(chown(Path("theirs").c_str(), 65534, 65534), 0);
  // In a sticky folder the owner of a name may move it.
  ASSERT_EQ(chown(Path("sticky/raw").c_str(), 65534, 65534), 0);
  // theirs belongs to 65534, which is neither us nor the superuser, so it is refused whatever its
  // mode.
  test::ExpectFailure(err::kPermissionDenied,
                      [&] { ResolveFolderOthersCannotMove(Path("theirs/raw"), "test"); },
                      {"owner user 65534"});
  // A sticky bit counts only when the name below belongs to us or the superuser. raw now belongs
  // to 65534, so the sticky folder, writable by all, is refused.
  test::ExpectFailure(err::kPermissionDenied,
                      [&] { ResolveFolderOthersCannotMove(Path("sticky/raw"), "test"); },
                      {"sticky may be changed"});
}

}  // namespace
}  // namespace velmori
