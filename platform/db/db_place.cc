#include "platform/db/db_place.h"

#include <utility>

#include "platform/db/db_uri.h"

namespace velmori::db {

// A URI whose parameters hold "host=" is still a URI: it is told first.
Place::Place(std::string name)
    : kind_(IsServerUri(name)            ? Kind::kServer
            : db::IsConnectionText(name) ? Kind::kConnectionText
                                         : Kind::kFile),
      name_(std::move(name)) {}

std::string Place::Shown() const {
  switch (kind_) {
    case Kind::kServer: return ShownUri(name_);
    case Kind::kConnectionText: return "";
    case Kind::kFile: break;
  }
  return name_;
}

}  // namespace velmori::db
