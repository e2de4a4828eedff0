#include "platform/db/db_place.h"

#include <gtest/gtest.h>

#include "platform/db/db_uri.h"

namespace velmori::db {
namespace {

TEST(DbPlaceTest, ToldOnceAndShownWithoutSecrets) {
  struct Case {
    const char* name;
    char kind;  // 'f'ile, 's'erver, 'c'onnection text
    const char* shown;
  } cases[] = {
      {"LX_DataBase/Velmori.mdb", 'f', "LX_DataBase/Velmori.mdb"},
      {"", 'f', ""},
      {"/srv/a=b/Velmori.mdb", 'f', "/srv/a=b/Velmori.mdb"},
      {"postgresql://velmori:secret@plant-db/velmori", 's', kUriNotShown},
      {"postgresql://velmori@plant-db/velmori", 's', "postgresql://velmori@plant-db/velmori"},
      // A URI's parameters have the connection text's words; it stays a URI.
      {"postgresql:///velmori?host=/run/postgresql", 's',
       "postgresql:///velmori?host=/run/postgresql"},
      {"host=plant-db password=secret", 'c', ""},
  };
  for (const Case& c : cases) {
    const Place place(c.name);
    EXPECT_EQ(place.name(), c.name);
    EXPECT_EQ(place.IsFile(), c.kind == 'f') << c.name;
    EXPECT_EQ(place.OnServer(), c.kind == 's') << c.name;
    EXPECT_EQ(place.IsConnectionText(), c.kind == 'c') << c.name;
    EXPECT_EQ(place.Shown(), c.shown) << c.name;
  }
  EXPECT_TRUE(Place().IsFile());
  EXPECT_TRUE(Place().empty());
}

}  // namespace
}  // namespace velmori::db
