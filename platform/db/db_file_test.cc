#include "platform/db/db_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/base/error.h"
#include "platform/db/db.h"
#include "testsupport/damaged_database.h"
#include "testsupport/expect_failure.h"
#include "testsupport/temp_folder.h"

namespace velmori::db {
namespace {

namespace fs = std::filesystem;
using test::ExpectFailure;

int64_t Count(const std::string& path, const std::string& table = "T") {
  auto db = Database::OpenReadOnly(path);
  auto rs = db->OpenRecordset("SELECT count(*) AS n FROM " + table, RecordsetType::kSnapshot);
  return rs->Field("n").AsInteger();
}

std::string IntegrityOf(const std::string& path) {
  auto db = Database::OpenReadOnly(path);
  return db
      ->OpenRecordset("SELECT integrity_check FROM pragma_integrity_check",
                      RecordsetType::kSnapshot)
      ->Field("integrity_check")
      .AsText();
}

ino_t Inode(const fs::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// The names in a folder, side files and hidden ones included.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class DbFileTest : public ::testing::Test {
 protected:
  DbFileTest() {
    fs::create_directories(dir_.Path("target"));
    MakeDatabase(source_, 0, 50);
  }

  // A database with table T holding the ids [first, first + count).
  static void MakeDatabase(const std::string& path, int first, int count) {
    auto db = Database::Create(path);
    db->CreateTable("T", {{"ID", "INTEGER", true}, {"NAME", "TEXT"}});
    Insert(*db, first, count);
    db->Close();
  }
  static void Insert(Database& db, int first, int count) {
    Transaction t(db);
    for (int i = first; i < first + count; ++i) {
      db.Execute("INSERT INTO T (ID, NAME) VALUES (?, ?)", {i, "row " + std::to_string(i)});
    }
    t.Commit();
  }

  test::TempFolder dir_{"velmori-dbfile"};
  const std::string source_ = dir_.Path("LXData.mdb").string();
  const std::string target_ = dir_.Path("target/LXData.mdb").string();
};

TEST_F(DbFileTest, CopyMakesANewTargetAndLeavesNothingBeside) {
  CopyDatabase(source_, target_);
  EXPECT_EQ(Count(target_), 50);
  EXPECT_EQ(IntegrityOf(target_), "ok");
  EXPECT_EQ(Names(dir_.Path("target")), std::set<std::string>{"LXData.mdb"});
  EXPECT_EQ(Count(source_), 50);
}

mode_t Mode(const fs::path& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The target is a name someone chose: whatever stands there is replaced
// by a new file of the copy's own, owner-only, and never written into.
// A link there is replaced itself; the file it leads to stays as it was.
TEST_F(DbFileTest, CopyReplacesTheTargetsNameNeverItsFile) {
  MakeDatabase(target_, 1000, 5);
  const ino_t before = Inode(target_);
  CopyDatabase(source_, target_);
  EXPECT_NE(Inode(target_), before);
  EXPECT_EQ(Count(target_), 50);
  EXPECT_EQ(Mode(target_), 0600u);

  const std::string foreign = dir_.Path("target/old.mdb").string();
  dir_.Write("target/old.mdb", "Standard Jet DB, not ours");
  chmod(foreign.c_str(), 04755);
  CopyDatabase(source_, foreign);
  EXPECT_EQ(Count(foreign), 50);
  EXPECT_EQ(Mode(foreign), 0600u);

  // Links to a database, to a file of another kind, and to none.
  const std::string other = dir_.Path("other.mdb").string();
  MakeDatabase(other, 2000, 3);
  dir_.Write("notes.txt", "kept");
  const struct {
    const char* name;
    std::string leads_to;
  } links[] = {{"database", other},
               {"text", dir_.Path("notes.txt").string()},
               {"nothing", dir_.Path("gone.mdb").string()}};
  for (const auto& link : links) {
    SCOPED_TRACE(link.name);
    const std::string to = dir_.Path(std::string("target/") + link.name + ".mdb").string();
    fs::create_symlink(link.leads_to, to);
    CopyDatabase(source_, to);
    EXPECT_FALSE(fs::is_symlink(to));
    EXPECT_EQ(Count(to), 50);
  }
  EXPECT_EQ(Count(other), 3);
  EXPECT_EQ(IntegrityOf(other), "ok");
  EXPECT_EQ(dir_.Read("notes.txt"), "kept");
  EXPECT_FALSE(fs::exists(dir_.Path("gone.mdb")));
}

// A database that a program has open keeps its write-ahead log beside it,
// which a file renamed in its place would be read with: it is refused.
TEST_F(DbFileTest, CopyOntoADatabaseInUseIsRefused) {
  MakeDatabase(target_, 1000, 5);
  auto user = Database::Open(target_);
  Insert(*user, 2000, 1);
  ASSERT_TRUE(fs::exists(target_ + "-wal"));
  ExpectFailure(err::kDbLocked, [&] { CopyDatabase(source_, target_); },
                {target_, "another program has it open"});
  EXPECT_EQ(Count(target_), 6);
  user->Close();
  CopyDatabase(source_, target_);
  EXPECT_EQ(Count(target_), 50);
}

TEST_F(DbFileTest, CopyOntoItselfIsRefusedAndTheSourceKept) {
  fs::create_symlink(source_, dir_.Path("link.mdb"));
  const uintmax_t size = fs::file_size(source_);
  for (const std::string& to :
       {source_, dir_.Path("target/../LXData.mdb").string(), dir_.Path("link.mdb").string()}) {
    SCOPED_TRACE(to);
    ExpectFailure(err::kDbGeneric, [&] { CopyDatabase(source_, to); }, {"onto itself"});
  }
  EXPECT_EQ(fs::file_size(source_), size);
  EXPECT_EQ(Count(source_), 50);
  EXPECT_EQ(IntegrityOf(source_), "ok");
}

TEST_F(DbFileTest, CopyFailuresLeaveTheTargetAsItWas) {
  MakeDatabase(target_, 1000, 5);
  ExpectFailure(err::kDbCannotOpen, [&] { CopyDatabase(dir_.Path("none.mdb").string(), target_); },
                {"none.mdb"});
  EXPECT_EQ(Count(target_), 5);
  ExpectFailure(err::kPathNotFound,
                [&] { CopyDatabase(source_, dir_.Path("no/such/folder/LXData.mdb").string()); },
                {"no/such/folder"});
  ExpectFailure(err::kDbCannotOpen, [&] { CopyDatabase(source_, dir_.Path("target").string()); },
                {"not a file"});
}

// A writer commits row after row while the copy runs: the copy holds every
// row committed before it began, and is whole.
// A checked copy looks at its source before it writes: a source the check
// refuses, such as one whose pages are damaged, leaves the target as it
// was; and the copy takes the source as the check saw it.
TEST_F(DbFileTest, ACheckedCopyTakesWhatTheCheckSaw) {
  const std::string damaged = dir_.Path("damaged.mdb").string();
  MakeDatabase(damaged, 0, 400);
  {
    auto db = Database::OpenReadOnly(damaged);
    CheckIntegrity(*db);
  }
  test::DamageTablePages(damaged, "T");
  {
    auto db = Database::OpenReadOnly(damaged);
    ExpectFailure(err::kDbNotDatabase, [&] { CheckIntegrity(*db); },
                  {"'" + damaged + "' is damaged"});
  }

  MakeDatabase(target_, 1000, 5);
  const std::string fresh = dir_.Path("target/fresh.mdb").string();
  for (const std::string& to : {target_, fresh}) {
    SCOPED_TRACE(to);
    ExpectFailure(err::kDbNotDatabase,
                  [&] { CopyDatabase(damaged, to, std::nullopt, CheckIntegrity); }, {"is damaged"});
  }
  EXPECT_EQ(Count(target_), 5);
  EXPECT_EQ(Names(dir_.Path("target")), std::set<std::string>{"LXData.mdb"});

  // A row committed while the check looks is not in the copy it checked.
  CopyDatabase(source_, target_, std::nullopt, [&](Database& source) {
    CheckIntegrity(source);
    EXPECT_EQ(source.OpenRecordset("SELECT count(*) AS n FROM T", RecordsetType::kSnapshot)
                  ->Field("n")
                  .AsInteger(),
              50);
    auto writer = Database::Open(source_);
    Insert(*writer, 50, 1);
  });
  EXPECT_EQ(Count(target_), 50);
  EXPECT_EQ(Count(source_), 51);
  EXPECT_EQ(IntegrityOf(target_), "ok");
}

TEST_F(DbFileTest, CopyWhileAnotherConnectionWrites) {
  std::atomic<bool> stop{false};
  // Rows committed for sure, and rows begun: a commit lands between the two
  // counts, so the copy lies between them, not between two readings of one.
  std::atomic<int> committed{50};
  std::atomic<int> begun{50};
  std::thread writer([&] {
    auto db = Database::Open(source_);
    for (int id = 50; !stop; ++id) {
      begun = id + 1;
      db->Execute("INSERT INTO T (ID, NAME) VALUES (?, ?)", {id, std::string(200, 'x')});
      committed = id + 1;
    }
    db->Close();
  });
  while (committed < 500) std::this_thread::yield();
  const int before = committed;
  CopyDatabase(source_, target_);
  const int after = begun;
  stop = true;
  writer.join();

  EXPECT_EQ(IntegrityOf(target_), "ok");
  auto copy = Database::OpenReadOnly(target_);
  auto rs =
      copy->OpenRecordset("SELECT count(*) AS n, max(ID) AS hi FROM T", RecordsetType::kSnapshot);
  const int64_t n = rs->Field("n").AsInteger();
  EXPECT_GE(n, before);
  EXPECT_LE(n, after);
  EXPECT_EQ(rs->Field("hi").AsInteger(), n - 1);  // no gap: a prefix of the commits
}

TEST_F(DbFileTest, CompactionInPlaceKeepsEveryRowAndShrinksTheFile) {
  {
    auto db = Database::Open(source_);
    Insert(*db, 50, 4000);
    db->Execute("DELETE FROM T WHERE ID >= 100");
    db->Close();
  }
  const uintmax_t before = fs::file_size(source_);
  const ino_t inode = Inode(source_);
  CompactInPlace(source_);
  EXPECT_LT(fs::file_size(source_), before);
  EXPECT_EQ(Inode(source_), inode);
  EXPECT_EQ(Count(source_), 100);
  EXPECT_EQ(IntegrityOf(source_), "ok");
}

// Another process in the middle of a write: the compaction waits its time,
// then fails and changes nothing; the other's row is kept, and once it has
// committed the compaction goes through.
TEST_F(DbFileTest, CompactionMeetsAWriteOfAnotherProcess) {
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    int ok = sqlite3_open(source_.c_str(), &db) == SQLITE_OK &&
             sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO T (ID, NAME) VALUES (9999, 'held')",
                          nullptr, nullptr, nullptr) == SQLITE_OK;
    char c = ok ? 'y' : 'n';
    if (write(to_parent[1], &c, 1) != 1 || read(to_child[0], &c, 1) != 1) _exit(2);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    _exit(ok ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(read(to_parent[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');

  ExpectFailure(err::kDbLocked, [&] { CompactInPlace(source_, std::chrono::milliseconds(300)); },
                {"locked for 300 ms"});
  EXPECT_EQ(Count(source_), 50);

  ASSERT_EQ(write(to_child[1], "g", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  CompactInPlace(source_, std::chrono::milliseconds(300));
  EXPECT_EQ(Count(source_), 51);
  EXPECT_EQ(IntegrityOf(source_), "ok");
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) close(fd);
}

}  // namespace
}  // namespace velmori::db
