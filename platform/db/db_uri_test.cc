#include "platform/db/db_uri.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/error.h"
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

TEST(DbUriTest, ShownWithoutPassword) {
  struct Case {
    const char* uri;
    const char* shown;
    bool has_password;
  } cases[] = {
      {"postgresql://velmori@plant-db:5432/velmori", "postgresql://velmori@plant-db:5432/velmori",
       false},
      {"postgresql://velmori:s3cret@plant-db:5432/velmori",
       "postgresql://velmori@plant-db:5432/velmori", true},
      {"postgres://velmori:p%40ss%3Aw@plant-db/velmori", "postgres://velmori@plant-db/velmori",
       true},
      // An '@' of the password belongs encoded; one that is not never shows.
      {"postgresql://velmori:p@ss@plant-db/velmori", "postgresql://velmori@plant-db/velmori", true},
      {"postgresql://:pw@plant-db/velmori", "postgresql://@plant-db/velmori", true},
      {"postgresql://velmori:@plant-db/velmori", "postgresql://velmori@plant-db/velmori", false},
      {"postgresql://plant-db/velmori?password=s3cret", "postgresql://plant-db/velmori", true},
      {"postgresql://plant-db/velmori?sslmode=require&password=s3cret&connect_timeout=10",
       "postgresql://plant-db/velmori?sslmode=require&connect_timeout=10", true},
      {"postgresql://plant-db/velmori?pass%77ord=s3cret&sslmode=require",
       "postgresql://plant-db/velmori?sslmode=require", true},
      {"postgresql://plant-db/velmori?sslpassword=keypw", "postgresql://plant-db/velmori", true},
      {"postgresql://plant-db/velmori?password=", "postgresql://plant-db/velmori", false},
      {"postgresql://plant-db/velmori?passfile=/etc/velmori/pgpass",
       "postgresql://plant-db/velmori?passfile=/etc/velmori/pgpass", false},
      {"postgresql://u:pw@db1:5432,db2:5433/velmori?target_session_attrs=read-write",
       "postgresql://u@db1:5432,db2:5433/velmori?target_session_attrs=read-write", true},
      {"postgresql://[::1]:5432/velmori", "postgresql://[::1]:5432/velmori", false},
      // A '/' before any '@' ends the hosts: the '@' after it is no user part.
      {"postgresql://plant-db/velmori@x", "postgresql://plant-db/velmori@x", false},
      // No URI: shown as it stands.
      {"LX_DataBase/user:pw@Velmori.mdb", "LX_DataBase/user:pw@Velmori.mdb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(ShownUri(c.uri), c.shown);
    EXPECT_EQ(UriHasPassword(c.uri), c.has_password);
  }
}

TEST(DbUriTest, PasswordInConfigurationIsRefused) {
  auto refused = test::ExpectFailure(
      err::kDbCannotOpen,
      [] { RefusePasswordInUri("postgresql://velmori:s3cret@plant-db/velmori?sslmode=require"); },
      {"postgresql://velmori@plant-db/velmori?sslmode=require", "password file", "PGPASSFILE"});
  ASSERT_TRUE(refused);
  EXPECT_EQ(std::string(refused->what()).find("s3cret"), std::string::npos);
  EXPECT_EQ(refused->description().find("s3cret"), std::string::npos);

  RefusePasswordInUri("postgresql://velmori@plant-db/velmori");
  RefusePasswordInUri("LX_DataBase/Velmori.mdb");
}

}  // namespace
}  // namespace velmori::db
