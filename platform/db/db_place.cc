#include "platform/db/db_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/db_file.h"
#include "platform/db/db_place_kind.h"
#include "platform/db/db_uri.h"
#include "platform/files/file_failure.h"

namespace velmori::db {

namespace fs = std::filesystem;

// What each kind of place does its own way, by the place's name.
class Place::Kind {
 public:
  virtual ~Kind() = default;
  virtual std::string Shown(const std::string& name) const = 0;
  virtual std::unique_ptr<Database> Open(const std::string& name, const std::string& schema,
                                         Access access) const = 0;
  virtual bool HoldsDatabase(const std::string& name) const = 0;
  virtual void Compact(const std::string& name, const std::string& schema,
                       const std::vector<std::string>& tables,
                       std::optional<std::chrono::milliseconds> wait) const = 0;
  virtual void CopyTo(const std::string& name, const std::vector<SchemaFile>& copies,
                      const SchemaWriter& write) const = 0;
  virtual void Remove(const std::string& name) const = 0;
  virtual std::string Beneath(const std::string& name, const fs::path& folder) const = 0;
  virtual std::string Beside(const std::string& name, const std::string& file_name) const = 0;
  virtual bool OnServer() const { return false; }
};

namespace {

constexpr char kSource[] = "DAO.DBEngine";

class FileKind : public Place::Kind {
 public:
  std::string Shown(const std::string& name) const override { return name; }

  std::unique_ptr<Database> Open(const std::string& name, const std::string& /*schema*/,
                                 Access access) const override {
    return access == Access::kReadOnly ? Database::OpenReadOnly(name) : Database::Open(name);
  }

  bool HoldsDatabase(const std::string& name) const override {
    std::error_code ec;
    return !name.empty() && fs::is_regular_file(name, ec);
  }

  // A file is compacted whole, whatever tables it holds.
  void Compact(const std::string& name, const std::string& /*schema*/,
               const std::vector<std::string>& /*tables*/,
               std::optional<std::chrono::milliseconds> wait) const override {
    CompactInPlace(name, wait);
  }

  void CopyTo(const std::string& name, const std::vector<SchemaFile>& copies,
              const SchemaWriter& /*write*/) const override {
    for (const SchemaFile& copy : copies) CopyDatabase(name, copy.file);
  }

  void Remove(const std::string& name) const override { RemoveDatabaseFile(name); }

  std::string Beneath(const std::string& name, const fs::path& folder) const override {
    if (name.empty()) return "";
    const fs::path path(name);
    return path.is_absolute() ? name : (folder / path).string();
  }

  std::string Beside(const std::string& name, const std::string& file_name) const override {
    const size_t sep = name.find_last_of('/');
    const std::string folder = sep == std::string::npos ? "." : name.substr(0, sep);
    return folder + "/" + file_name;
  }
};

// The file a server's schema is written to before it takes its place, and
// gone again however the copy ends.
class WorkFile {
 public:
  explicit WorkFile(const fs::path& place) {
    const fs::path folder = place.parent_path().empty() ? fs::path(".") : place.parent_path();
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
      throw FileFailure(kSource, "cannot make the copy in", folder.string(), errno);
    }
    if (!S_ISDIR(st.st_mode)) {
      throw FileFailure(kSource, "cannot make the copy in", folder.string(), ENOTDIR);
    }
    path_ = (folder / ("." + place.filename().string() + ".making-" + std::to_string(getpid())))
                .string();
    RemoveDatabaseFile(path_);  // left by a copy that was cut off
  }
  ~WorkFile() { RemoveDatabaseFile(path_); }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class ServerKind : public Place::Kind {
 public:
  std::string Shown(const std::string& name) const override { return ShownUri(name); }

  std::unique_ptr<Database> Open(const std::string& name, const std::string& schema,
                                 Access /*access*/) const override {
    return Database::OpenServer(name, schema);
  }

  // Looked for when it is opened: the check tries no connection.
  bool HoldsDatabase(const std::string& /*name*/) const override { return true; }

  void Compact(const std::string& name, const std::string& schema,
               const std::vector<std::string>& tables,
               std::optional<std::chrono::milliseconds> wait) const override {
    std::unique_ptr<Database> database = Open(name, schema, Access::kReadWrite);
    std::vector<std::string> held;
    for (const std::string& table : tables) {
      if (database->TableExists(table)) held.push_back(table);
    }
    database->CompactTables(held, wait);
    database->Close();
  }

  void CopyTo(const std::string& name, const std::vector<SchemaFile>& copies,
              const SchemaWriter& write) const override {
    if (copies.empty()) return;
    std::vector<std::unique_ptr<WorkFile>> made;
    for (const SchemaFile& copy : copies) made.push_back(std::make_unique<WorkFile>(copy.file));
    {
      std::unique_ptr<Database> server = Open(name, copies[0].schema, Access::kReadWrite);
      ReadSnapshot moment(*server);
      for (size_t i = 0; i < copies.size(); ++i) {
        server->UseSchema(copies[i].schema);
        write(*server, copies[i].schema, made[i]->path());
      }
    }
    for (size_t i = 0; i < copies.size(); ++i) CopyDatabase(made[i]->path(), copies[i].file);
  }

  void Remove(const std::string& /*name*/) const override {}

  std::string Beneath(const std::string& name, const fs::path& /*folder*/) const override {
    return name;
  }
  std::string Beside(const std::string& name, const std::string& /*file_name*/) const override {
    return name;
  }
  bool OnServer() const override { return true; }
};

// Refused wherever it is used (RefusePasswordInName): it may hold a
// password, and names neither a file nor a server's URI.
class ConnectionTextKind : public ServerKind {
 public:
  std::string Shown(const std::string& /*name*/) const override { return ""; }
  bool HoldsDatabase(const std::string& /*name*/) const override { return false; }
  bool OnServer() const override { return false; }
};

const FileKind kFile;
const ServerKind kServer;
const ConnectionTextKind kConnectionText;

// A URI whose parameters hold "host=" is still a URI: it is told first.
const Place::Kind* KindOf(const std::string& name) {
  if (IsServerUri(name)) return &kServer;
  if (IsConnectionText(name)) return &kConnectionText;
  return &kFile;
}

}  // namespace

Place::Place() : kind_(&kFile) {}

Place::Place(std::string name) : kind_(KindOf(name)), name_(std::move(name)) {}

std::string Place::Shown() const { return kind_->Shown(name_); }

std::unique_ptr<Database> Place::Open(const std::string& schema, Access access) const {
  RefusePasswordInName(name_);
  return kind_->Open(name_, schema, access);
}

bool Place::HoldsDatabase() const { return kind_->HoldsDatabase(name_); }

void Place::Compact(const std::string& schema, const std::vector<std::string>& tables,
                    std::optional<std::chrono::milliseconds> wait) const {
  RefusePasswordInName(name_);
  kind_->Compact(name_, schema, tables, wait);
}

void Place::CopyTo(const std::vector<SchemaFile>& copies, const SchemaWriter& write) const {
  RefusePasswordInName(name_);
  kind_->CopyTo(name_, copies, write);
}

void Place::Remove() const { kind_->Remove(name_); }

// Of the same kind, whatever the new name looks like.
Place Place::Beneath(const fs::path& folder) const {
  return Place(kind_, kind_->Beneath(name_, folder));
}

Place Place::Beside(const std::string& file_name) const {
  return Place(kind_, kind_->Beside(name_, file_name));
}

void Place::CopyWithTo(const SchemaFile& copy, const Place& other, const SchemaFile& other_copy,
                       const SchemaWriter& write) const {
  // Refused before any file is touched.
  RefusePasswordInName(name_);
  if (kind_->OnServer()) {
    CopyTo({copy, other_copy}, write);
    return;
  }
  CopyTo({copy}, write);
  other.CopyTo({other_copy}, write);
}

Place Place::SharedOr(const Place& own) const { return kind_->OnServer() ? *this : own; }
bool Place::NamedAlikeOnEveryPc() const { return kind_->OnServer(); }
bool Place::KeepsConnection() const { return kind_->OnServer(); }
bool Place::CompactsAsFile() const { return !kind_->OnServer(); }
bool Place::LiesInFolder() const { return kind_ == &kFile; }

PlaceKind KindOfPlace(const Place& place) {
  if (place.kind_ == &kServer) return PlaceKind::kServer;
  if (place.kind_ == &kConnectionText) return PlaceKind::kConnectionText;
  return PlaceKind::kFile;
}

}  // namespace velmori::db
