#include "platform/db/db_place.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/db_place_kind.h"
#include "platform/db/db_uri.h"
#include "testsupport/expect_failure.h"
#include "testsupport/temp_folder.h"

namespace velmori::db {
namespace {

TEST(DbPlaceTest, ToldOnceAndShownWithoutSecrets) {
  struct Case {
    const char* name;
    PlaceKind kind;
    const char* shown;
  } cases[] = {
      {"LX_DataBase/Velmori.mdb", PlaceKind::kFile, "LX_DataBase/Velmori.mdb"},
      {"", PlaceKind::kFile, ""},
      {"/srv/a=b/Velmori.mdb", PlaceKind::kFile, "/srv/a=b/Velmori.mdb"},
      {"postgresql://velmori:secret@plant-db/velmori", PlaceKind::kServer, kUriNotShown},
      {"postgresql://velmori@plant-db/velmori", PlaceKind::kServer,
       "postgresql://velmori@plant-db/velmori"},
      // A URI's parameters have the connection text's words; it stays a URI.
      {"postgresql:///velmori?host=/run/postgresql", PlaceKind::kServer,
       "postgresql:///velmori?host=/run/postgresql"},
      {"host=plant-db password=secret", PlaceKind::kConnectionText, ""},
  };
  for (const Case& c : cases) {
    const Place place(c.name);
    EXPECT_EQ(place.name(), c.name);
    EXPECT_EQ(KindOfPlace(place), c.kind) << c.name;
    EXPECT_EQ(place.Shown(), c.shown) << c.name;
  }
  EXPECT_EQ(KindOfPlace(Place()), PlaceKind::kFile);
  EXPECT_TRUE(Place().empty());
}

// Where a name leads, by its kind: a file's path is made whole and has
// neighbours; a server's database holds every schema, stays itself and is
// shared by every PC; a connection text stays as it stands, for the
// opening to refuse, and is otherwise taken as a file is.
TEST(DbPlaceTest, NamesAFileMakesWholeAndBesideAServerKeeps) {
  struct Case {
    const char* name;
    const char* beneath;  // beneath /opt/plant
    const char* beside;   // "LXData.mdb" beside it
    bool shared;          // every PC works on this one database
    bool in_folder;
  } cases[] = {
      {"LX_DataBase/Velmori.mdb", "/opt/plant/LX_DataBase/Velmori.mdb", "LX_DataBase/LXData.mdb",
       false, true},
      {"/srv/a=b/Velmori.mdb", "/srv/a=b/Velmori.mdb", "/srv/a=b/LXData.mdb", false, true},
      {"Velmori.mdb", "/opt/plant/Velmori.mdb", "./LXData.mdb", false, true},
      {"", "", "./LXData.mdb", false, true},
      {"postgresql://velmori@plant-db/velmori", "postgresql://velmori@plant-db/velmori",
       "postgresql://velmori@plant-db/velmori", true, false},
      {"host=plant-db password=secret", "host=plant-db password=secret",
       "host=plant-db password=secret", false, false},
  };
  const Place own("/opt/plant/LX_DataBase/Velmori.mdb");
  for (const Case& c : cases) {
    const Place place(c.name);
    EXPECT_EQ(place.Beneath("/opt/plant").name(), c.beneath) << c.name;
    EXPECT_EQ(place.Beside("LXData.mdb").name(), c.beside) << c.name;
    EXPECT_EQ(place.SharedOr(own).name(), c.shared ? c.name : own.name()) << c.name;
    EXPECT_EQ(place.NamedAlikeOnEveryPc(), c.shared) << c.name;
    EXPECT_EQ(place.KeepsConnection(), c.shared) << c.name;
    EXPECT_EQ(place.CompactsAsFile(), !c.shared) << c.name;
    EXPECT_EQ(place.LiesInFolder(), c.in_folder) << c.name;
  }
}

// Any file is a database to work on without opening it; a folder, a
// missing file and a connection text are none; a server's is looked for
// when it is opened, and nothing listens here.
TEST(DbPlaceTest, HoldsADatabaseWithoutOpeningIt) {
  namespace fs = std::filesystem;
  test::TempFolder folder("velmori-place");
  folder.Write("Velmori.mdb", "not a database");
  fs::create_directory(folder.Path("LX_DataBase"));
  EXPECT_TRUE(Place(folder.Path("Velmori.mdb").string()).HoldsDatabase());
  EXPECT_FALSE(Place(folder.Path("LX_DataBase").string()).HoldsDatabase());
  EXPECT_FALSE(Place(folder.Path("LXData.mdb").string()).HoldsDatabase());
  EXPECT_FALSE(Place().HoldsDatabase());
  EXPECT_FALSE(Place("host=127.0.0.1 port=1").HoldsDatabase());
  EXPECT_TRUE(Place("postgresql://velmori@127.0.0.1:1/velmori").HoldsDatabase());
}

// A file goes with every side file the engine keeps beside it; a server's
// database is never removed from here, and a connection text opens
// nothing.
TEST(DbPlaceTest, RemovesAFileWithItsSideFilesOnly) {
  namespace fs = std::filesystem;
  test::TempFolder folder("velmori-place");
  const std::string path = folder.Path("Back.mdb").string();
  Database::Create(path)->Close();
  for (const char* side : {"-journal", "-wal", "-shm"})
    folder.Write(std::string("Back.mdb") + side, "");
  folder.Write("Back.mdb.txt", "kept");
  Place(path).Remove();
  for (const char* name : {"Back.mdb", "Back.mdb-journal", "Back.mdb-wal", "Back.mdb-shm"}) {
    EXPECT_FALSE(fs::exists(folder.Path(name))) << name;
  }
  EXPECT_TRUE(fs::exists(folder.Path("Back.mdb.txt")));
  Place(path).Remove();  // gone already: no failure
  Place("postgresql://velmori@127.0.0.1:1/velmori").Remove();
  test::ExpectFailure(err::kDbCannotOpen,
                      [] { Place("host=127.0.0.1 password=secret").Open("master"); });
}

// A file is copied whole to each name, whatever schema each is for.
TEST(DbPlaceTest, CopiesAFileWholeToEachName) {
  test::TempFolder folder("velmori-place");
  const std::string path = folder.Path("Velmori.mdb").string();
  auto db = Database::Create(path);
  db->Execute("CREATE TABLE [M_TAG] ([TAG] TEXT)");
  db->Execute("INSERT INTO [M_TAG] ([TAG]) VALUES ('A_FLOW')");
  db->Close();
  bool written = false;
  const SchemaWriter write = [&](Database&, const std::string&, const std::string&) {
    written = true;
  };
  Place(path).CopyTo(
      {{"data", folder.Path("a.mdb").string()}, {"master", folder.Path("b.mdb").string()}}, write);
  EXPECT_FALSE(written);  // a file needs no writer of a schema
  for (const char* name : {"a.mdb", "b.mdb"}) {
    auto copy = Place(folder.Path(name).string()).Open("master", Access::kReadOnly);
    EXPECT_EQ(copy->OpenRecordset("M_TAG")->Field("TAG").AsText(), "A_FLOW") << name;
  }
}

}  // namespace
}  // namespace velmori::db
