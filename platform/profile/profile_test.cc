#include "platform/profile/profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/cp932.h"
#include "platform/base/error.h"
#include "platform/files/fd.h"
#include "platform/files/whole_file.h"
#include "platform/profile/profile_cache.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// Builds file text from UTF-8, as another program would have stored it.
std::string Sjis(std::string_view utf8) { return Utf8ToCp932(utf8); }

TEST(FindProfileValueTest, Table) {
  const struct {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
  } cases[] = {
      {"plain", "[DB]\r\nName=x\r\n", "DB", "Name", "x"},
      {"case of section and key", "[Printer]\r\nNAME=x\r\n", "printer", "Name", "x"},
      {"blanks and tabs trimmed", "  [ DB ] \t\r\n \tName \t=  a b \t\r\n", "DB", "Name", "a b"},
      {"blanks around the asked names", "[DB]\r\nName=x\r\n", " DB ", "\tName ", "x"},
      {"empty value", "[DB]\r\nName=\r\n", "DB", "Name", ""},
      {"'=' in the value", "[DB]\r\nName=a=b\r\n", "DB", "Name", "a=b"},
      {"double quotes removed", "[S]\r\nk=\" a \"\r\n", "S", "k", " a "},
      {"single quotes removed", "[S]\r\nk='b'\r\n", "S", "k", "b"},
      {"only one pair removed", "[S]\r\nk=\"\"c\"\"\r\n", "S", "k", "\"c\""},
      {"unmatched quote kept", "[S]\r\nk=\"c\r\n", "S", "k", "\"c"},
      {"lone quote kept", "[S]\r\nk=\"\r\n", "S", "k", "\""},
      {"mixed quotes kept", "[S]\r\nk=\"c'\r\n", "S", "k", "\"c'"},
      {"first section counts", "[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n", "A", "k", "1"},
      {"later same-named section ignored", "[A]\r\nk=1\r\n[a]\r\nj=3\r\n", "A", "j", std::nullopt},
      {"first key counts", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "1"},
      {"comment is no key", "[A]\r\n;k=1\r\n k=2\r\n", "A", "k", "2"},
      {"line without '=' is no key", "[A]\r\nk\r\n", "A", "k", std::nullopt},
      {"key before any section", "k=0\r\n[A]\r\n", "A", "k", std::nullopt},
      {"key of another section", "[A]\r\n[B]\r\nk=1\r\n", "A", "k", std::nullopt},
      {"missing section", "[A]\r\nk=1\r\n", "B", "k", std::nullopt},
      {"LF only, no final line end", "[A]\nx=0\nk=1", "A", "k", "1"},
      {"empty file", "", "A", "k", std::nullopt},
      {"Japanese names", Sjis("[表示]\r\nﾀｲﾄﾙ=ｴﾗｰ番号\r\n"), "\x95\x5C\x8E\xA6", "\xC0\xB2\xC4\xD9",
       "\xB4\xD7\xB0\x94\xD4\x8D\x86"},
      // 'ア' is 83 41 and 'ヂ' 83 61: folding the second byte as a letter
      // would make them one name.
      {"second byte not case-folded", Sjis("[ア]\r\nk=1\r\n"), "\x83\x61", "k", std::nullopt},
      // The second byte of 'ゾ' is ']': this line closes no section name,
      // so k still belongs to A.
      {"']' inside a character", Sjis("[A]\r\n[ゾ\r\nk=1\r\n"), "A", "k", "1"},
      {"section name with ']' byte", Sjis("[ゾ]\r\nk=1\r\n"), "\x83\x5D", "k", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindProfileValue(c.text, c.section, c.key), c.expected);
  }
}

TEST(SetProfileValueTest, Table) {
  const struct {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* value;
    const char* expected;
  } cases[] = {
      {"new file", "", "SYUKEI", "FLG", "1", "[SYUKEI]\r\nFLG=1\r\n"},
      {"replace value, keep the rest", "; top\r\n[S]\r\nK = old\r\nx=1\r\n[T]\r\nK=t\r\n", "S", "K",
       "new", "; top\r\n[S]\r\nK=new\r\nx=1\r\n[T]\r\nK=t\r\n"},
      {"key keeps the file's spelling and indentation", "[db]\r\n  NAME=a\r\n", "DB", "Name", "b",
       "[db]\r\n  NAME=b\r\n"},
      {"new key after the last non-blank line", "[S]\r\na=1\r\n;note\r\n\r\n \r\n[T]\r\nb=2\r\n",
       "s", "k", "v", "[S]\r\na=1\r\n;note\r\nk=v\r\n\r\n \r\n[T]\r\nb=2\r\n"},
      {"new key in an empty section", "[S]\r\n\r\n[T]\r\n", "S", "k", "v",
       "[S]\r\nk=v\r\n\r\n[T]\r\n"},
      {"new key in the last section", "[T]\r\nb=2\r\n[S]\r\na=1", "S", "k", "v",
       "[T]\r\nb=2\r\n[S]\r\na=1\r\nk=v\r\n"},
      {"new section at the end", "[T]\r\nb=2", "S", "k", "v", "[T]\r\nb=2\r\n[S]\r\nk=v\r\n"},
      {"only the first same-named section", "[S]\r\n[s]\r\nk=1\r\n", "S", "k", "v",
       "[S]\r\nk=v\r\n[s]\r\nk=1\r\n"},
      {"LF lines become CR LF", "[S]\na=1\n", "S", "a", "2", "[S]\r\na=2\r\n"},
      {"odd lines kept byte for byte", "junk \t\r\n;c=1\r\n[S]\r\n  weird ]  \r\nk=\"q\"\r\n", "S",
       "k", "v", "junk \t\r\n;c=1\r\n[S]\r\n  weird ]  \r\nk=v\r\n"},
      {"empty value", "[S]\r\nk=1\r\n", "S", "k", "", "[S]\r\nk=\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = SetProfileValue(c.text, c.section, c.key, c.value);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(FindProfileValue(out, c.section, c.key), std::string(c.value));
  }
}

class ProfileFileTest : public ::testing::Test {
 protected:
  static void Store(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Get(std::string_view section, std::string_view key) {
    return ProfileGetString(path_, section, key, "");
  }

  test::TempFolder temp_{"profile_test"};
  const fs::path dir_ = temp_.folder();
  const std::string path_ = (dir_ / "VELMORI.ini").string();
};

TEST_F(ProfileFileTest, MissingFileSectionOrKeyGivesDefault) {
  EXPECT_EQ(ProfileGetString(path_, "DB", "Hozon", ""), "");
  EXPECT_EQ(ProfileGetString(path_, "EXCEL", "FileName", "Format.xls"), "Format.xls");
  EXPECT_EQ(ProfileGetString(path_, "ODBC", "Name", "LXDATA  "), "LXDATA");
  Store(path_, "[DB]\r\nHozon=5\r\n");
  EXPECT_EQ(ProfileGetString(path_, "DB", "Hozon", "x"), "5");
  EXPECT_EQ(ProfileGetString(path_, "DB", "Name", "x"), "x");
  EXPECT_EQ(ProfileGetString(path_, "BackUpDB", "Hozon", "x"), "x");
  EXPECT_EQ(ProfileGetString(path_, "DB", "", "x"), "x");
  EXPECT_EQ(ProfileGetString(dir_.string(), "DB", "Hozon", "x"), "x");  // a folder
}

TEST_F(ProfileFileTest, ReadsCp932AsUtf8) {
  Store(path_, Sjis("; 設定\r\n[表示]\r\nﾀｲﾄﾙ = ｴﾗｰ番号～① \r\n[Printer]\r\nName=\"  ﾒｲﾝ \"\r\n"));
  EXPECT_EQ(Get("表示", "ﾀｲﾄﾙ"), "ｴﾗｰ番号～①");
  EXPECT_EQ(Get("printer", "NAME"), "  ﾒｲﾝ ");
}

TEST_F(ProfileFileTest, ValueIsCutToTheBuffer) {
  const std::string ascii130(130, 'a');
  std::string kanji65;
  for (int i = 0; i < 65; ++i) kanji65 += Sjis("番");
  ASSERT_EQ(kanji65.size(), 130u);
  Store(path_, "[S]\r\nascii=" + ascii130 + "\r\nkanji=" + kanji65 + "\r\nkana=\xB4\xD7\xB0\r\n");

  EXPECT_EQ(Get("S", "ascii"), std::string(127, 'a'));
  // 127 bytes would end inside the 64th character: 63 of them remain.
  EXPECT_EQ(Utf8ToCp932(Get("S", "kanji")), kanji65.substr(0, 126));
  EXPECT_EQ(ProfileGetString(path_, "S", "kanji", "", 4), "番");
  EXPECT_EQ(ProfileGetString(path_, "S", "kana", "", 3), "ｴﾗ");
  EXPECT_EQ(ProfileGetString(path_, "S", "ascii", "", 1), "");
  EXPECT_EQ(ProfileGetString(path_, "S", "ascii", "", 0), "");
  EXPECT_EQ(ProfileGetString(path_, "S", "none", std::string(200, 'd')), std::string(127, 'd'));
}

TEST_F(ProfileFileTest, VeryLongLines) {
  // Two of them still make a file the size limit lets through.
  const std::string huge(500000, 'x');
  Store(path_, "[S]\r\n" + huge + "\r\nbig=" + huge + "\r\n[T]\nk=1");
  EXPECT_EQ(Get("S", "big"), std::string(127, 'x'));
  EXPECT_EQ(Get("T", "k"), "1");
  ASSERT_TRUE(ProfileWriteString(path_, "T", "j", "2"));
  EXPECT_EQ(Load(path_), "[S]\r\n" + huge + "\r\nbig=" + huge + "\r\n[T]\r\nk=1\r\nj=2\r\n");
}

// A file larger than any configuration is something else that bears the
// name: it is refused, said with its size, and never rewritten.
TEST_F(ProfileFileTest, AFileLargerThanTheLimitIsRefused) {
  const std::string head = "[S]\r\nk=1\r\n[Pad]\r\nx=";
  const struct {
    size_t size;
    bool refused;
  } cases[] = {{kMaxProfileBytes, false}, {kMaxProfileBytes + 1, true}, {16u << 20, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string bytes = head + std::string(c.size - head.size() - 2, 'x') + "\r\n";
    Store(path_, bytes);
    if (!c.refused) {
      EXPECT_EQ(Get("S", "k"), "1");
      EXPECT_TRUE(ProfileWriteString(path_, "S", "k", "2"));
      EXPECT_EQ(Get("S", "k"), "2");
      // A key more would make it too large.
      EXPECT_FALSE(ProfileWriteString(path_, "S", "more", "3"));
      EXPECT_EQ(fs::file_size(path_), c.size);
      continue;
    }
    try {
      Get("S", "k");
      ADD_FAILURE() << "read";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), err::kPathFileAccess);
      EXPECT_NE(f.description().find(path_ + " is " + std::to_string(c.size) + " bytes long"),
                std::string::npos)
          << f.description();
      EXPECT_NE(f.description().find("1048576"), std::string::npos) << f.description();
    }
    EXPECT_FALSE(ProfileWriteString(path_, "S", "k", "2"));
    EXPECT_TRUE(Load(path_) == bytes);
  }
}

TEST_F(ProfileFileTest, WriteMakesFileSectionAndKey) {
  ASSERT_TRUE(ProfileWriteString(path_, "SYUKEI", "FLG", "1"));
  EXPECT_EQ(Load(path_), "[SYUKEI]\r\nFLG=1\r\n");
  ASSERT_TRUE(ProfileWriteString(path_, "表示", "ﾀｲﾄﾙ", "ｴﾗｰ番号～"));
  ASSERT_TRUE(ProfileWriteString(path_, "syukei", "flg", "0"));
  ASSERT_TRUE(ProfileWriteString(path_, "SYUKEI", "Other", "x"));
  EXPECT_EQ(Load(path_), "[SYUKEI]\r\nFLG=0\r\nOther=x\r\n" + Sjis("[表示]\r\nﾀｲﾄﾙ=ｴﾗｰ番号～\r\n"));
  EXPECT_EQ(Get("表示", "ﾀｲﾄﾙ"), "ｴﾗｰ番号～");
  EXPECT_EQ(Get("SYUKEI", "FLG"), "0");

  // Nothing is left beside the profile but its lock file.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".VELMORI.ini.lock", "VELMORI.ini"}));
}

TEST_F(ProfileFileTest, WriteKeepsOtherLinesByteForByte) {
  const std::string before = Sjis(
      "; 設定ファイル\r\n"
      "[DB]\r\n"
      "NAME = D:\\srv\\LX_DataBase\\Velmori.mdb\r\n"
      "Hozon=5 ; years\r\n"
      "\r\n"
      "  this line means nothing\r\n"
      "[Nippou]\r\n"
      "Hour=1\r\n");
  Store(path_, before);
  ASSERT_TRUE(ProfileWriteString(path_, "db", "hozon", "3"));
  EXPECT_EQ(Load(path_), Sjis("; 設定ファイル\r\n"
                              "[DB]\r\n"
                              "NAME = D:\\srv\\LX_DataBase\\Velmori.mdb\r\n"
                              "Hozon=3\r\n"
                              "\r\n"
                              "  this line means nothing\r\n"
                              "[Nippou]\r\n"
                              "Hour=1\r\n"));
  EXPECT_EQ(Get("DB", "Name"), "D:\\srv\\LX_DataBase\\Velmori.mdb");
}

TEST_F(ProfileFileTest, WriteToReadOnlyFileFailsAndLeavesIt) {
  const std::string before = "[SYUKEI]\r\nFLG=1\r\n";
  Store(path_, before);
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  EXPECT_FALSE(ProfileWriteString(path_, "SYUKEI", "FLG", "0"));
  EXPECT_FALSE(ProfileWriteString(path_, "New", "k", "v"));
  EXPECT_EQ(Load(path_), before);
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(Get("SYUKEI", "FLG"), "1");
}

// A value that keeps its length and changes bytes of one 512-byte sector
// is written into the file itself (the running flag, twice a run, costs one
// sync instead of two); any other change replaces the file. Either way the
// bytes are those of the table above.
TEST_F(ProfileFileTest, AChangeWithinOneSectorIsWrittenInPlace) {
  // Pads the text so that the value of "[V] k" begins at byte `at`.
  const auto with_value_at = [](size_t at, const std::string& value) {
    const std::string head = "[pad]\r\nx=";
    const std::string tail = "\r\n[V]\r\nk=";
    return head + std::string(at - head.size() - tail.size(), 'p') + tail + value + "\r\n";
  };
  struct Case {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    bool in_place;
  } cases[] = {
      {"flag raised", "[SYUKEI]\r\nFLG=0\r\n", "SYUKEI", "FLG", "1", true},
      {"value unchanged", "[SYUKEI]\r\nFLG=1\r\n", "SYUKEI", "FLG", "1", true},
      {"same length, last bytes of a sector", with_value_at(510, "ab"), "V", "k", "cd", true},
      {"same length, across a sector boundary", with_value_at(511, "ab"), "V", "k", "cd", false},
      {"longer value", "[SYUKEI]\r\nFLG=0\r\n", "SYUKEI", "FLG", "10", false},
      {"new key", "[SYUKEI]\r\nFLG=0\r\n", "SYUKEI", "New", "1", false},
      {"trimmed spaces around '='", "[S]\r\nk = 0\r\n", "S", "k", "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(path_, c.before);
    struct stat before, after;
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    ASSERT_TRUE(ProfileWriteString(path_, c.section, c.key, c.value));
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    EXPECT_EQ(Load(path_), SetProfileValue(c.before, c.section, c.key, c.value));
    EXPECT_EQ(after.st_ino == before.st_ino, c.in_place);
  }
}

TEST_F(ProfileFileTest, WriteWhereNoFileCanBeMadeFails) {
  EXPECT_FALSE(ProfileWriteString((dir_ / "missing" / "VELMORI.ini").string(), "S", "k", "v"));
  EXPECT_FALSE(ProfileWriteString(dir_.string(), "S", "k", "v"));  // a folder
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// The profile holds the outside viewer's password: a new one is its
// owner's alone, and a rewrite keeps what the engineer gave the file.
TEST_F(ProfileFileTest, ANewFileIsOwnerOnlyARewriteKeepsModeAndOwner) {
  const mode_t old_umask = umask(0);
  ASSERT_TRUE(ProfileWriteString(path_, "PassWord", "Name", "secret"));
  umask(old_umask);
  struct stat st;
  for (const fs::path& p : {fs::path(path_), dir_ / ".VELMORI.ini.lock"}) {
    ASSERT_EQ(lstat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode, S_IFREG | 0600u) << p;
  }

  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(path_.c_str(), 65534, 65534), 0);
  }
  ASSERT_TRUE(ProfileWriteString(path_, "S", "k", "2"));
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
  }
  EXPECT_EQ(Get("S", "k"), "2");
}

// Nothing but a file of its own is the profile: a link in its place (which
// another account may have planted to make us write where it points) and
// a FIFO (which would hold every reader) read as a file that cannot be
// read and are never written.
TEST_F(ProfileFileTest, ALinkOrFifoInTheFilesPlaceIsNeitherReadNorWrittenThrough) {
  const std::string real = (dir_ / "real.ini").string();
  Store(real, "[S]\r\nk=1\r\n");
  const struct {
    const char* name;
    std::function<void()> plant;
    std::function<bool()> still_there;
  } cases[] = {
      {"link to a file", [&] { fs::create_symlink(real, path_); },
       [&] { return fs::is_symlink(path_); }},
      {"link to nothing", [&] { fs::create_symlink(dir_ / "made.ini", path_); },
       [&] { return fs::is_symlink(path_); }},
      {"FIFO", [&] { ASSERT_EQ(mkfifo(path_.c_str(), 0666), 0); },
       [&] { return fs::is_fifo(path_); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant();
    EXPECT_EQ(ProfileGetString(path_, "S", "k", "default"), "default");
    EXPECT_FALSE(ProfileWriteString(path_, "S", "k", "2"));
    EXPECT_TRUE(c.still_there());
    fs::remove(path_);
  }
  EXPECT_EQ(Load(real), "[S]\r\nk=1\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "made.ini"));

  // Nor is a link in the lock file's place followed.
  fs::remove(dir_ / ".VELMORI.ini.lock");
  fs::create_symlink(dir_ / "made.lock", dir_ / ".VELMORI.ini.lock");
  EXPECT_FALSE(ProfileWriteString(path_, "S", "k", "2"));
  EXPECT_FALSE(fs::exists(dir_ / "made.lock"));
  EXPECT_FALSE(fs::exists(path_));
}

// Another process holds the writers' lock: a writer waits for it a while,
// then gives up and leaves the file alone, rather than wait for ever.
TEST_F(ProfileFileTest, AWriterWaitsForTheLockButNotForEver) {
  const std::string before = "[SYUKEI]\r\nFLG=0\r\n";
  Store(path_, before);
  const std::string lock = (dir_ / ".VELMORI.ini.lock").string();
  // A holder that keeps the lock for `hold_ms`, or until killed when 0.
  const auto start_holder = [&lock](int hold_ms) {
    int ready[2];
    if (pipe(ready) != 0) return pid_t{-1};
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], "x", 1) != 1) _exit(1);
      if (hold_ms == 0) {
        for (;;) pause();
      }
      usleep(static_cast<useconds_t>(hold_ms) * 1000);
      _exit(0);
    }
    char ignored;
    close(ready[1]);
    if (read(ready[0], &ignored, 1) != 1) ADD_FAILURE() << "the holder did not take the lock";
    close(ready[0]);
    return pid;
  };

  const pid_t stuck = start_holder(0);
  ASSERT_GT(stuck, 0);
  EXPECT_FALSE(ProfileWriteString(path_, "SYUKEI", "FLG", "1"));
  EXPECT_EQ(Load(path_), before);
  kill(stuck, SIGKILL);
  waitpid(stuck, nullptr, 0);

  // One that lets go in time only delays the write.
  const pid_t brief = start_holder(300);
  ASSERT_GT(brief, 0);
  EXPECT_TRUE(ProfileWriteString(path_, "SYUKEI", "FLG", "1"));
  EXPECT_EQ(Get("SYUKEI", "FLG"), "1");
  waitpid(brief, nullptr, 0);
}

// Several keys as one write: the lock is waited for once. Held for good,
// no key is written and the file is left alone; free, every key is
// written but one the format cannot hold, which fails alone.
TEST_F(ProfileFileTest, SeveralKeysTakeTheLockOnce) {
  const std::string before = "[SYUKEI]\r\nFLG=0\r\n";
  Store(path_, before);
  const ProfileEntry entries[] = {
      {"SYUKEI", "FLG", "1"}, {"表示", "ﾀｲﾄﾙ", "第一工場"}, {"S", "k=v", "x"}, {"S", "k", "2"}};
  const int held = open((dir_ / ".VELMORI.ini.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  EXPECT_EQ(ProfileWriteStrings(path_, entries, std::chrono::milliseconds(50)),
            (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(Load(path_), before);
  close(held);

  EXPECT_EQ(ProfileWriteStrings(path_, entries, std::chrono::milliseconds(50)),
            (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(Load(path_),
            Utf8ToCp932("[SYUKEI]\r\nFLG=1\r\n[表示]\r\nﾀｲﾄﾙ=第一工場\r\n[S]\r\nk=2\r\n"));
}

TEST_F(ProfileFileTest, WriteRefusesWhatTheFormatCannotHold) {
  const std::string before = "[S]\r\nk=1\r\n";
  Store(path_, before);
  const struct {
    const char* section;
    const char* key;
    std::string value;
  } cases[] = {
      {"", "k", "v"},    {" ", "k", "v"},      {"S", "", "v"},
      {"S", "  ", "v"},  {"a]b", "k", "v"},    {"S\r\n[X", "k", "v"},
      {"S", "a=b", "v"}, {"S", ";k", "v"},     {"S", "[k", "v"},
      {"S", "k\n", "v"}, {"S", "k", "a\r\nb"}, {"S", "k", std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
    EXPECT_FALSE(ProfileWriteString(path_, c.section, c.key, c.value));
  }
  EXPECT_EQ(Load(path_), before);
}

// An import replaces the whole file as one writer among the others: it
// waits for a writer under way, so that writer's key cannot be lost in
// between, and the file keeps its mode.
TEST_F(ProfileFileTest, ReplaceWholeTakesItsTurnAmongTheWriters) {
  Store(path_, "[Old]\r\nk=1\r\n");
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  const std::string imported = Sjis("[Title]\r\nName=本社工場\r\n");

  const int lock = open((dir_ / ".VELMORI.ini.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);  // a writer in the middle of its write
  int result = -1;
  std::thread importer([&] { result = ProfileReplaceWhole(path_, imported); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Load(path_), "[Old]\r\nk=1\r\n");
  close(lock);
  importer.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Load(path_), imported);
  EXPECT_EQ(Get("Title", "Name"), "本社工場");
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  EXPECT_NE(ProfileReplaceWhole((dir_ / "missing" / "VELMORI.ini").string(), imported), 0);
}

// Every writer sets its own keys over and over, while a reader checks that
// a key nobody touches never vanishes, which a half-written file or a
// write that lost another's key would show.
void WriteOwnKeys(const std::string& path, int writer, int rounds, bool* ok) {
  *ok = true;
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < 5; ++k) {
      std::string key = "W" + std::to_string(writer) + "_" + std::to_string(k);
      if (!ProfileWriteString(path, "Shared", key, std::to_string(round))) *ok = false;
    }
  }
}

void ExpectAllKeys(const std::string& path, int writers, int rounds) {
  for (int w = 0; w < writers; ++w) {
    for (int k = 0; k < 5; ++k) {
      std::string key = "W" + std::to_string(w) + "_" + std::to_string(k);
      EXPECT_EQ(ProfileGetString(path, "Shared", key, "lost"), std::to_string(rounds - 1)) << key;
    }
  }
  EXPECT_EQ(ProfileGetString(path, "Keep", "k", "lost"), "yes");
}

TEST_F(ProfileFileTest, ConcurrentProcessesLoseNoWrite) {
  constexpr int kWriters = 4;
  constexpr int kRounds = 30;
  ASSERT_TRUE(ProfileWriteString(path_, "Keep", "k", "yes"));
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = false;
      WriteOwnKeys(path_, w, kRounds, &ok);
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  // Read for as long as any writer runs.
  int vanished = 0;
  size_t running = children.size();
  while (running > 0) {
    if (ProfileGetString(path_, "Keep", "k", "lost") != "yes") ++vanished;
    for (pid_t& pid : children) {
      int status = 0;
      if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
        --running;
      }
    }
  }
  EXPECT_EQ(vanished, 0);
  ExpectAllKeys(path_, kWriters, kRounds);
}

TEST_F(ProfileFileTest, ConcurrentThreadsLoseNoWrite) {
  constexpr int kWriters = 4;
  constexpr int kRounds = 20;
  ASSERT_TRUE(ProfileWriteString(path_, "Keep", "k", "yes"));
  bool ok[kWriters] = {};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back(WriteOwnKeys, path_, w, kRounds, &ok[w]);
  }
  for (auto& t : threads) t.join();
  for (bool b : ok) EXPECT_TRUE(b);
  ExpectAllKeys(path_, kWriters, kRounds);
}

// The file's text is read from the disk once and kept while the file stays
// as it was: a program that asks key after key does not read the whole
// file for each.
class ProfileCacheTest : public ProfileFileTest {
 protected:
  ProfileCacheTest() {
    SetProfileReadProbeForTest([this](const std::string& path) {
      if (path == path_) ++disk_reads_;
    });
  }
  ~ProfileCacheTest() override {
    SetProfileReadProbeForTest(nullptr);
    SetProfileClockForTest(nullptr);
  }

  // The disk reads that `reads` reads of every key cost.
  int DiskReadsOf(int reads) {
    disk_reads_ = 0;
    for (int i = 0; i < reads; ++i) {
      EXPECT_EQ(Get("DB", "Hozon"), "5");
      EXPECT_EQ(Get("Nippou", "Hour"), "1");
      EXPECT_EQ(Get("Nippou", "none"), "");
    }
    return disk_reads_;
  }

  // The clock seen `after` the file's last change.
  void SetClockAfterLastChange(std::chrono::nanoseconds after) {
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_ctim.tv_sec) +
            std::chrono::nanoseconds(st.st_ctim.tv_nsec)));
    SetProfileClockForTest([=] { return changed + after; });
  }

  int disk_reads_ = 0;
};

TEST_F(ProfileCacheTest, TheFileIsReadOnceWhileItStaysAsItWas) {
  // What this process wrote, it knows without reading.
  ASSERT_TRUE(ProfileWriteString(path_, "DB", "Hozon", "5"));
  ASSERT_TRUE(ProfileWriteString(path_, "Nippou", "Hour", "1"));
  EXPECT_EQ(DiskReadsOf(10), 0);

  // Written by another program: read once, once it has stood still.
  Store(path_, "[DB]\r\nHozon=5\r\n[Nippou]\r\nHour=1\r\n; by hand\r\n");
  SetClockAfterLastChange(kProfileSettleTime);
  EXPECT_EQ(DiskReadsOf(10), 1);
  EXPECT_EQ(DiskReadsOf(10), 0);

  // Just written, it may change again within the same time stamp: every
  // read reads it.
  Store(path_, "[DB]\r\nHozon=5\r\n[Nippou]\r\nHour=1\r\n");
  SetClockAfterLastChange(std::chrono::milliseconds(10));
  EXPECT_EQ(DiskReadsOf(2), 6);
}

// Another program's write is seen by the next read, whichever way it
// writes: in place (the running flag keeps its size), by a new file renamed
// over the old one, by rewriting the file; and a file taken away. Written
// here past the profile functions, as another program writes it; round
// after round, so that writes land within one time stamp of the file
// system, which a stat alone cannot tell apart.
TEST_F(ProfileCacheTest, AReaderSeesEveryWriteOfAnotherProgram) {
  const auto text = [](int flag) { return "[SYUKEI]\r\nFLG=" + std::to_string(flag) + "\r\n"; };
  const struct {
    const char* how;
    std::function<void(const std::string& bytes)> write;
  } cases[] = {
      {"in place",
       [&](const std::string& bytes) {
         Fd fd = Fd::Open(path_, O_WRONLY);
         ASSERT_TRUE(fd.valid());
         ASSERT_EQ(WriteAllAt(fd.get(), bytes, 0), 0);
       }},
      {"renamed over it",
       [&](const std::string& bytes) { ASSERT_EQ(WriteFileWhole(path_, bytes), 0); }},
      {"rewritten", [&](const std::string& bytes) { Store(path_, bytes); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Store(path_, text(0));
    for (int round = 1; round <= 200; ++round) {
      ASSERT_EQ(Get("SYUKEI", "FLG"), std::to_string((round - 1) % 2)) << round;
      c.write(text(round % 2));
    }
    EXPECT_EQ(Get("SYUKEI", "FLG"), "0");
    fs::remove(path_);
    EXPECT_EQ(Get("SYUKEI", "FLG"), "");
  }
}

}  // namespace
}  // namespace velmori
