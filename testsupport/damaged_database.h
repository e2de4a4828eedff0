#ifndef VELMORI_TESTSUPPORT_DAMAGED_DATABASE_H_
#define VELMORI_TESTSUPPORT_DAMAGED_DATABASE_H_

// For tests: a database file damaged as a failing disk or a broken copy
// leaves one. The file still opens and its other tables still read; only
// the pages of one table are wrong.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/db/db.h"

namespace velmori::test {

// Overwrites the cell pointers of the root page of `table`, which must
// hold rows on more than one page, so that its root is an interior page.
// The database must be closed, its write-ahead log copied in.
inline void DamageTablePages(const std::string& path, const std::string& table) {
  int64_t root = 0;
  int64_t page_size = 0;
  {
    auto db = db::Database::OpenReadOnly(path);
    root = db->OpenRecordset("SELECT rootpage FROM sqlite_schema WHERE type = 'table' AND name = ?",
                             db::RecordsetType::kSnapshot, {table})
               ->Field("rootpage")
               .AsInteger();
    page_size =
        db->OpenRecordset("SELECT page_size FROM pragma_page_size", db::RecordsetType::kSnapshot)
            ->Field("page_size")
            .AsInteger();
    db->Close();
  }
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  const std::streamoff page = (root - 1) * page_size;
  file.seekg(page);
  char type = 0;
  file.read(&type, 1);
  ASSERT_EQ(type, 0x05) << table << " of " << path << " fits on one page";
  file.seekp(page + 12);
  file.write(std::string(16, '\xff').data(), 16);
  ASSERT_TRUE(file.good()) << path;
}

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_DAMAGED_DATABASE_H_
