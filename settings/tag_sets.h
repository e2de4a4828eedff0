#ifndef VELMORI_SETTINGS_TAG_SETS_H_
#define VELMORI_SETTINGS_TAG_SETS_H_

// The record sets the tag editor keeps open on the master database: the
// tags in TAG order, whose current row is the tag shown, and the heading
// and unit tables by name. Storing (tag_store) and showing (tag_browse)
// both work on them; neither needs the other to know them.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "settings/heading_editor.h"

namespace velmori {

// The record sets the tag editor keeps open on the master database while
// it is open.
struct TagStore {
  db::Database* SharedDatabase = nullptr;
  // The tags in TAG order; its current row is the tag shown.
  std::unique_ptr<db::Recordset> TagBrowseSet;
  // 大項目情報, 中項目情報, 小項目情報, M_UNIT by name, indexed by HeadingKind.
  std::array<std::unique_ptr<db::Recordset>, 4> HeadingLookupSets;

  db::Recordset& Headings(HeadingKind kind) {
    return *HeadingLookupSets[static_cast<size_t>(kind)];
  }
};

// Opens the sets on `master`; TagBrowseSet stands on its first row, if
// any. Throws on failure.
void OpenTagStore(TagStore& store, db::Database& master);
void CloseTagStore(TagStore& store);

// The names a heading box lists: every row of its look-up set in name
// order, the row for "none" included, a Null name as "".
std::vector<std::string> HeadingLookupNames(TagStore& store, HeadingKind kind);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_TAG_SETS_H_
