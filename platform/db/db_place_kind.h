#ifndef VELMORI_PLATFORM_DB_PLACE_KIND_H_
#define VELMORI_PLATFORM_DB_PLACE_KIND_H_

// The kind of a place, for the database layer and its tests alone: any
// other caller asks db::Place for the work it wants done, so that no
// caller branches on the engine.

namespace velmori::db {

class Place;  // db_place.h

enum class PlaceKind {
  kFile,  // a file's path, or no name at all
  kServer,
  kConnectionText,
};

PlaceKind KindOfPlace(const Place& place);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_PLACE_KIND_H_
