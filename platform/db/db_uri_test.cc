#include "platform/db/db_uri.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/error.h"
#include "testsupport/expect_failure.h"

namespace velmori::db {
namespace {

TEST(DbUriTest, ServerUriOrFile) {
  struct Case {
    const char* name;
    bool server;
  } cases[] = {
      {"postgresql://velmori@plant-db:5432/velmori", true},
      {"postgres://plant-db/velmori", true},
      {"postgresql://", true},
      {"postgresql:///velmori?host=/run/postgresql", true},
      // libpq takes the scheme in lower case only; anything else is a file.
      {"PostgreSQL://plant-db/velmori", false},
      {"host=plant-db dbname=velmori", false},
      {"postgresql:/plant-db/velmori", false},
      {"LX_DataBase/Velmori.mdb", false},
      {"/srv/plant/postgresql://x", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsServerUri(c.name), c.server) << c.name;
  }
}

// libpq's keyword=value text is told by its shape; a file path with an '='
// in it is not taken for one.
TEST(DbUriTest, ConnectionTextOrFile) {
  struct Case {
    const char* name;
    bool text;
  } cases[] = {
      {"host=plant-db dbname=velmori user=velmori", true},
      {"host = plant-db password = s3cret", true},
      {"password=s3cret", true},
      {"dbname=velmori", true},
      {"service=plant", true},
      {"  sslmode=require host=plant-db", true},
      {"\thost\t=plant-db", true},
      {"Host=plant-db", true},  // libpq would refuse it; it is never shown all the same
      {"velmori host=plant-db password=s3cret", true},  // a pair after a blank
      {"/srv/plant host=a/Velmori.mdb", true},          // a folder so named, after a blank
      {"LX_DataBase/Velmori.mdb", false},
      {"/srv/plant/a=b/Velmori.mdb", false},
      {"/srv/plant/host=db/Velmori.mdb", false},
      {"D:\\data\\user=me.mdb", false},
      {"backup=2024.mdb", false},
      {"hostname=x.mdb", false},
      {"ports =1.mdb", false},
      {"/srv/plant data/Velmori.mdb", false},
      {"=host", false},
      {"host", false},
      {"host:plant-db", false},
      {"postgresql://plant-db/velmori?sslmode=require&password=s3cret", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsConnectionText(c.name), c.text) << c.name;
  }
}

// libpq's own parser decides whether a URI holds a password; one that does,
// or that libpq cannot read, is shown in no part.
TEST(DbUriTest, ShownOnlyWithoutPassword) {
  struct Case {
    const char* uri;
    bool has_password;
  } cases[] = {
      {"postgresql://velmori@plant-db:5432/velmori", false},
      {"postgresql://velmori:s3cret@plant-db:5432/velmori", true},
      {"postgres://velmori:p%40ss%3Aw@plant-db/velmori", true},
      {"postgresql://velmori:p@ss@plant-db/velmori", true},
      {"postgresql://:pw@plant-db/velmori", true},
      {"postgresql://velmori:@plant-db/velmori", false},
      {"postgresql://plant-db/velmori?password=s3cret", true},
      {"postgresql://plant-db/velmori?sslmode=require&password=s3cret&connect_timeout=10", true},
      {"postgresql://plant-db/velmori?pass%77ord=s3cret&sslmode=require", true},
      {"postgresql://plant-db/velmori?sslpassword=keypw", true},
      {"postgresql://plant-db/velmori?password=", false},
      // No path: the '@' of the password is no end of a user part.
      {"postgresql://plant2@127.0.0.1?port=5432&dbname=velmori&password=S3cr@tPW", true},
      {"postgresql://plant2@127.0.0.1?dbname=velmori&password=S3cr@tPW/x", true},
      {"postgresql://plant-db/velmori?passfile=/etc/velmori/pgpass", false},
      {"postgresql://u:pw@db1:5432,db2:5433/velmori?target_session_attrs=read-write", true},
      {"postgresql://[::1]:5432/velmori", false},
      {"postgresql://plant-db/velmori@x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(UriHasPassword(c.uri), c.has_password);
    EXPECT_EQ(ShownUri(c.uri), c.has_password ? kUriNotShown : c.uri);
  }
  // libpq cannot read it: it could hold anything.
  EXPECT_EQ(ShownUri("postgresql://plant-db/velmori?pasword=s3cret"), kUriNotShown);
  // No URI: shown as it stands.
  EXPECT_EQ(ShownUri("LX_DataBase/user:pw@Velmori.mdb"), "LX_DataBase/user:pw@Velmori.mdb");
  EXPECT_FALSE(UriHasPassword("LX_DataBase/user:pw@Velmori.mdb"));
}

TEST(DbUriTest, PasswordInConfigurationIsRefused) {
  // Refused with no part of the text, whatever holds the password.
  for (const char* uri :
       {"postgresql://velmori:s3cret@plant-db/velmori?sslmode=require",
        "postgresql://plant2@127.0.0.1?port=5432&dbname=velmori&password=S3cr@tPW",
        "postgresql://plant2@127.0.0.1/velmori?password=S3cr@tPW",
        "postgresql://plant-db/velmori?pasword=S3cr@tPW"}) {
    SCOPED_TRACE(uri);
    auto refused = test::ExpectFailure(err::kDbCannotOpen, [&] { RefusePasswordInName(uri); },
                                       {"password file", "PGPASSFILE"});
    ASSERT_TRUE(refused);
    for (const char* part : {"s3cret", "S3cr", "tPW", "plant", "velmori@", "127.0.0.1"}) {
      EXPECT_EQ(std::string(refused->what()).find(part), std::string::npos) << part;
    }
  }

  RefusePasswordInName("postgresql://velmori@plant-db/velmori");
  RefusePasswordInName("LX_DataBase/Velmori.mdb");
  RefusePasswordInName("/srv/plant/a=b/Velmori.mdb");
  RefusePasswordInName("");

  // A connection text is refused whatever it holds, and never shown.
  for (const char* text : {"host=plant-db user=velmori password=s3cret dbname=velmori",
                           "host=plant-db dbname=velmori"}) {
    SCOPED_TRACE(text);
    auto refused = test::ExpectFailure(err::kDbCannotOpen, [&] { RefusePasswordInName(text); },
                                       {"connection text", "postgresql://", "password file"});
    ASSERT_TRUE(refused);
    for (const char* part : {"s3cret", "plant-db", "dbname"}) {
      EXPECT_EQ(std::string(refused->what()).find(part), std::string::npos) << part;
    }
  }
}

}  // namespace
}  // namespace velmori::db
