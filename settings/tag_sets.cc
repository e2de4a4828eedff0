/*
 * Opens and closes the record sets the tag editor shares, and reads the names a heading box lists.
 * OpenTagStore must run before either reader, and CloseTagStore closes each open set and clears
 * the database pointer.
 */
#include "settings/tag_sets.h"
#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"

#include <string>
#include <vector>

namespace velmori {

void OpenTagStore(TagStore& store, db::Database& master) {
  store.SharedDatabase = &master;
  for (HeadingKind kind : kHeadingKinds) {
    store.HeadingLookupSets[static_cast<size_t>(kind)] = master.OpenRecordset(HeadingListSql(kind));
  }
  store.TagBrowseSet = master.OpenRecordset(AllTagsSql());
  // MoveFirst is called only when the set holds rows, because an empty set has no row to stand on.
  if (store.TagBrowseSet->RecordCount() != 0) store.TagBrowseSet->MoveFirst();
}

void CloseTagStore(TagStore& store) {
  if (store.TagBrowseSet) store.TagBrowseSet->Close();
  store.TagBrowseSet.reset();
  for (auto& set : store.HeadingLookupSets) {
    if (set) set->Close();
    set.reset();
  }
  store.SharedDatabase = nullptr;
}

std::vector<std::string> HeadingLookupNames(TagStore& store, HeadingKind kind) {
  db::Recordset& set = store.Headings(kind);
  std::vector<std::string> names;
  // An empty set returns an empty list before MoveFirst is ever called on it.
  if (set.RecordCount() == 0) return names;
  for (set.MoveFirst(); !set.Eof(); set.MoveNext())
    names.push_back(set.Field(col::kHeadingName).AsText());
  return names;
}

}  // namespace velmori
