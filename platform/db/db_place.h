#ifndef VELMORI_PLATFORM_DB_PLACE_H_
#define VELMORI_PLATFORM_DB_PLACE_H_

// Where a database lies, as `[DB] Name` (or any name of a database) says
// it: read once, so that callers ask the place for what they want done
// instead of reading the text again. A file's path, a server's URI (db_uri.h),
// or a connection text of keyword=value pairs, which names neither: it is
// kept for the opening to refuse, and never shown. Each kind of place does
// the work its own way inside the database layer; a caller names no engine.
//
// Failures are velmori::Failure. A URI that carries a password, and a
// connection text, are refused before anything is tried (the password
// belongs in the password file), and no failure shows either.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmori::db {

class Database;
enum class PlaceKind;  // db_place_kind.h: for the database layer alone

enum class Access {
  kReadWrite,
  // For work that only reads: a file is opened read-only
  // (Database::OpenReadOnly), so a folder the account may not write
  // serves it. A server's schema is opened as for writing (the account's
  // rights there decide).
  kReadOnly,
};

// One schema of a database and the file it is written to.
struct SchemaFile {
  std::string schema;
  std::string file;
};

// Writes `schema`, the one in use of `from`, into the new file `file`,
// which it makes (Database::Create): a server's schema as a file of the
// programs' layout.
using SchemaWriter =
    std::function<void(Database& from, const std::string& schema, const std::string& file)>;

class Place {
 public:
  Place();  // no name: a file with an empty path
  explicit Place(std::string name);

  // The name as it was given.
  const std::string& name() const { return name_; }
  bool empty() const { return name_.empty(); }

  // As a notice or log line shows the place: a server's URI without a
  // password, a file's path as it stands; "" for a connection text.
  std::string Shown() const;

  // Opens the database here: the file, or `schema` of the server's
  // database.
  std::unique_ptr<Database> Open(const std::string& schema,
                                 Access access = Access::kReadWrite) const;

  // Whether a database is here to work on, without opening it: a file
  // must be there (whatever it holds); a server's database is looked for
  // when it is opened; a connection text holds none.
  bool HoldsDatabase() const;

  // Compacted where it lies. A file is compacted whole, in place
  // (CompactInPlace); on a server those of `tables` that `schema` holds
  // are compacted and their statistics renewed. A write (or a lock) of
  // another program is waited for up to `wait` (none: as long as any
  // write of the layer waits).
  void Compact(const std::string& schema, const std::vector<std::string>& tables,
               std::optional<std::chrono::milliseconds> wait = std::nullopt) const;

  // Copied to files. A file is copied whole to each (CopyDatabase), one
  // after the other; a copy made stays when the next fails. A server's
  // schemas are each written by `write`, all as one moment saw the server
  // while other programs go on writing; every file is first made whole
  // beside its place, and only then does each take it, as CopyDatabase
  // puts one in place. A failure while they are made leaves every file as
  // it was.
  void CopyTo(const std::vector<SchemaFile>& copies, const SchemaWriter& write) const;

  // The database file removed, with the side files the engine keeps beside
  // it; what is not there is no failure. A server's database is never
  // removed from here.
  void Remove() const;

  // A file's relative path made whole beneath `folder`; any other name as
  // it stands. An empty name stays empty.
  Place Beneath(const std::filesystem::path& folder) const;
  // The database `file_name` beside this one: the file of that name in
  // the same folder ("." for a bare name). A server's database holds
  // every schema, so it is its own neighbour.
  Place Beside(const std::string& file_name) const;

  // This database's `copy` and `other_copy` of the database at `other`
  // (the installation's other one) copied to files, this name refused
  // first as CopyTo refuses it. Where this one holds every schema (a
  // server's), both are written from here as one moment saw them; else
  // each is copied from its own place, this one first, and a copy made
  // stays when the next fails.
  void CopyWithTo(const SchemaFile& copy, const Place& other, const SchemaFile& other_copy,
                  const SchemaWriter& write) const;
  // This place where its one database holds every schema of an
  // installation (a server's, shared by the server PC and its clients),
  // else `own`: the PC's own database where this one is not shared.
  Place SharedOr(const Place& own) const;
  // Whether the server PC and its clients all name the database here
  // alike (a server's URI), so that the name does not tell a client; a
  // file is named by each PC its own way.
  bool NamedAlikeOnEveryPc() const;
  // Whether a connection here is dear to make (over the network, to a
  // server), and so is kept between uses.
  bool KeepsConnection() const;
  // Whether Compact works on a file, whole on this PC, rather than on a
  // server (a connection text, which Compact refuses, counts with files).
  bool CompactsAsFile() const;
  // Whether the database here is a file in a folder of this PC, where a
  // copy can be written; a server's database and a connection text lie in
  // none.
  bool LiesInFolder() const;

  class Kind;

 private:
  friend PlaceKind KindOfPlace(const Place& place);

  Place(const Kind* kind, std::string name) : kind_(kind), name_(std::move(name)) {}
  const Kind* kind_;
  std::string name_;
};

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_PLACE_H_
