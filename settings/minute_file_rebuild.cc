#include "settings/minute_file_rebuild.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/log/error_log.h"
#include "core/tags/raw_data.h"
#include "core/tags/tag_fields.h"
#include "platform/base/error.h"
#include "platform/files/fd.h"
#include "platform/files/file_failure.h"
#include "platform/files/file_modes.h"
#include "platform/files/owner_only.h"
#include "platform/files/whole_file.h"
#include "settings/day_file_layout.h"
#include "settings/error_notice.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

constexpr char kSource[] = "RebuildMinuteFile";

[[noreturn]] void Fail(std::string_view what, const fs::path& path, int e) {
  throw FileFailure(kSource, what, path.string(), e);
}

int SyncFolder(const fs::path& folder) {
  Fd fd = Fd::Open(folder, O_RDONLY | O_DIRECTORY);
  if (!fd.valid()) return errno;
  return ::fsync(fd.get()) == 0 ? 0 : errno;
}

// Replaces the rebuild's own file `path` (work.dat, the mark) with
// `bytes`, whole and flushed, or leaves it as it was. It holds the day's
// values, which no other account is to read, so it is owner-only whatever
// stood there; something that is not ours in its place is refused, never
// written through or taken over.
void WriteOwnWhole(const fs::path& path, std::string_view bytes) {
  OpenOwnFileToRead(path, kSource);
  if (const int e = WriteFileWhole(path, bytes, 0600, WholeFile::Inherit::kNothing)) {
    Fail("cannot write", path, e);
  }
}

// Gives `bytes` the name `path`, whole and flushed, unless a file of that
// name has appeared meanwhile: then false, and nothing is changed.
bool PlaceWhole(const fs::path& path, std::string_view bytes) {
  WholeFile file;
  int e = file.Create(path);
  if (!e) e = file.Write(bytes);
  if (!e) e = file.Place(path);
  if (e == EEXIST) return false;
  if (e) Fail("cannot make", path, e);
  return true;
}

void CheckRecordCount(const fs::path& path, off_t size) {
  const off_t records = size / static_cast<off_t>(kRawRecordSize);
  if (records > static_cast<off_t>(kMaxRawRecords)) {
    throw Failure(err::kOverflow, kSource,
                  path.string() + " holds " + std::to_string(records) +
                      " records; a raw data file holds at most " + std::to_string(kMaxRawRecords));
  }
}

// The whole of the file `fd` opened, or nothing when it is empty (there
// was no file).
std::optional<std::string> ReadWhole(const Fd& fd, const fs::path& path) {
  if (!fd.valid()) return std::nullopt;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) Fail("cannot read", path, errno);
  CheckRecordCount(path, st.st_size);
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  if (const int e = ReadAt(fd.get(), bytes.data(), bytes.size(), 0, &got)) {
    Fail("cannot read", path, e);
  }
  bytes.resize(got);  // cut short meanwhile
  return bytes;
}

// The rebuild's own file (work.dat, the mark), or nothing when there is none.
std::optional<std::string> ReadOwnFile(const fs::path& path) {
  return ReadWhole(OpenOwnFileToRead(path, kSource), path);
}

// A day file, which the collection engine's account may have made, or
// nothing when there is none. Anything but a regular file with this one
// name (a FIFO, a link) is a failure, never waited on or read through.
std::optional<std::string> ReadDayFile(const fs::path& path) {
  return ReadWhole(OpenPlacedFile(path, O_RDONLY, 0, kSource), path);
}

// The names of the collected tags in TAG order, as the aggregation
// programs number their records.
std::vector<std::string> CollectedTagNames(db::Database& master) {
  const std::string sql = "SELECT " +
                          JoinedNames({col::kTag, col::kTagKind, col::kCollectionKind}, ",") +
                          " FROM " + tbl::kTagMaster + " ORDER BY " + col::kTag;
  auto tags = master.OpenRecordset(sql, db::RecordsetType::kSnapshot);
  // An empty tag master has no last row: it fails here, before any file
  // is touched.
  tags->MoveLast();
  tags->MoveFirst();
  std::vector<std::string> names;
  size_t rows = 0;
  for (; !tags->Eof(); tags->MoveNext()) {
    if (++rows > kMaxRawRecords) {
      throw Failure(err::kOverflow, kSource,
                    "the tag master holds more than " + std::to_string(kMaxRawRecords) +
                        " tags; a raw data file holds at most " + std::to_string(kMaxRawRecords) +
                        " records");
    }
    if (IsCollectedTag(TagKindOf(*tags), CollectionKindOf(*tags))) {
      names.push_back(TagNameOf(*tags));
    }
  }
  tags->Close();
  return names;
}

void RemoveMark(const fs::path& mark) {
  if (::unlink(mark.c_str()) != 0 && errno != ENOENT) Fail("cannot remove", mark, errno);
  if (const int e = SyncFolder(mark.parent_path())) Fail("cannot flush the folder of", mark, e);
}

// The day file a rebuild under way was rebuilding, when the mark is there
// and names one. A mark that names no day file is nobody's.
std::optional<std::string> MarkedDayFile(const fs::path& mark) {
  const std::optional<std::string> text = ReadOwnFile(mark);
  if (!text) return std::nullopt;
  const std::string& name = *text;
  const bool day_file =
      name.size() == 12 && name.ends_with(".dat") && name.find_first_not_of("0123456789") == 8;
  if (!day_file) return std::nullopt;
  return name;
}

// Writes `bytes` over `path` in place: the same file, so whoever holds it
// open keeps it. The file is flushed before the mark is removed. When the
// rewrite fails, the contents `before` (if given) are put back; the mark
// goes only when that worked, since otherwise the file may be part old,
// part new.
void RewriteInPlace(const fs::path& path, std::string_view bytes,
                    const std::optional<std::string_view>& before, const fs::path& mark) {
  Fd fd = OpenPlacedFile(path, O_RDWR | O_CREAT, 0644, kSource);
  int e = WriteAllAt(fd.get(), bytes, 0);
  if (!e && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) e = errno;
  if (!e && ::fsync(fd.get()) != 0) e = errno;
  if (e) {
    bool restored = false;
    if (before) {
      restored = WriteAllAt(fd.get(), *before, 0) == 0 &&
                 ::ftruncate(fd.get(), static_cast<off_t>(before->size())) == 0 &&
                 ::fsync(fd.get()) == 0;
    }
    if (restored) {
      try {
        RemoveMark(mark);
      } catch (const Failure&) {
        // The mark stays: the next rebuild starts from work.dat, which
        // holds the same.
      }
    }
    Fail("cannot rewrite", path, e);
  }
  if (const int c = fd.Close()) Fail("cannot rewrite", path, c);
  RemoveMark(mark);
}

}  // namespace

void RebuildDayFile(db::Database& master, const fs::path& program_folder, DateTime now,
                    const std::function<void()>& before_each_record) {
  // The date is taken once: a rebuild just before midnight stays with its
  // day.
  const fs::path today = RawDataFilePath(program_folder, now);
  const fs::path folder = today.parent_path();
  if (const int e = MakeFolders(folder, kRawFolderMode); e != 0) {
    Fail("cannot make the folder", folder, e);
  }

  const std::vector<std::string> names = CollectedTagNames(master);
  const fs::path work = folder / kCarryOverFile;
  const fs::path mark = folder / kRebuildMarkFile;

  // A rebuild that did not finish: its day file is made again from the
  // copy it left, which is the only sure record of that day's values.
  if (const std::optional<std::string> marked = MarkedDayFile(mark)) {
    if (const std::optional<std::string> carried = ReadOwnFile(work)) {
      RewriteInPlace(folder / *marked, LayOutDayFile(names, *carried, before_each_record),
                     std::nullopt, mark);
      if (*marked == today.filename().string()) return;
    }
  }

  std::optional<std::string> old = ReadDayFile(today);
  if (!old) {
    // Nothing collected today yet: no copy to keep.
    if (PlaceWhole(today, LayOutDayFile(names, {}, before_each_record))) return;
    old = ReadDayFile(today);  // the engine made it meanwhile
    if (!old) Fail("cannot read", today, ENOENT);
  }
  // Laid out first, so that a failure here touches nothing.
  const std::string rebuilt = LayOutDayFile(names, *old, before_each_record);
  WriteOwnWhole(work, *old);
  WriteOwnWhole(mark, today.filename().string());
  RewriteInPlace(today, rebuilt, *old, mark);
}

void TellRebuildFailure(MessageSeam& seam, const std::exception& failure) {
  seam.Notice(ErrorNoticeText(kRebuildFailedText, AsFailure(failure)) + kRebuildFailedTail,
              kNoticeTitle, MsgIcon::kNone);
}

bool RebuildMinuteFile(db::Database& master, const fs::path& program_folder, DateTime now,
                       MessageSeam& seam, const std::function<void()>& before_each_record) {
  try {
    RebuildDayFile(master, program_folder, now, before_each_record);
    return true;
  } catch (const std::exception& e) {
    TellRebuildFailure(seam, e);
    return false;
  }
}

}  // namespace velmori
