#ifndef VELMORI_PLATFORM_DB_PLACE_H_
#define VELMORI_PLATFORM_DB_PLACE_H_

// Where a database lies, as `[DB] Name` (or any name of a database) says
// it: read once, so that callers ask the place what it is instead of
// reading the text again. A file's path, a server's URI (db_uri.h), or a
// connection text of keyword=value pairs, which names neither: it is kept
// for the opening to refuse, and never shown.

#include <string>

namespace velmori::db {

class Place {
 public:
  Place() = default;  // no name: a file with an empty path
  explicit Place(std::string name);

  // The name as it was given.
  const std::string& name() const { return name_; }
  bool empty() const { return name_.empty(); }

  bool OnServer() const { return kind_ == Kind::kServer; }
  bool IsConnectionText() const { return kind_ == Kind::kConnectionText; }
  // A file's path (or no name at all).
  bool IsFile() const { return kind_ == Kind::kFile; }

  // As a notice or log line shows a server: its URI without a password.
  // A file's path as it stands; "" for a connection text.
  std::string Shown() const;

 private:
  enum class Kind { kFile, kServer, kConnectionText };
  Kind kind_ = Kind::kFile;
  std::string name_;
};

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_PLACE_H_
