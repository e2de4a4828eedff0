#ifndef VELMORI_SETTINGS_DAY_FILE_LAYOUT_H_
#define VELMORI_SETTINGS_DAY_FILE_LAYOUT_H_

// A day's raw data file laid out anew for the tag order of the moment:
// one record per collected tag, each carrying the minutes of the old
// records that bear its name. Only bytes in and bytes out; the rebuild
// (minute_file_rebuild.h) reads and writes the files.

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace velmori {

// The name a record is matched by: its name field up to the first blank.
// A field without any blank (a name as long as the field) is matched by
// all of it.
std::string_view MatchingName(std::string_view name_field);

// The records of the new file, in the order of `tag_names` (UTF-8), from
// the whole records of `old_file` (a trailing part of a record is not
// read). A new record holds kMissingValue at every minute, except where an
// old record with its matching name has a value: the last such record in
// file order wins. A minute is missing when its 64 bits are exactly those
// of kMissingValue; any other value, 0 included, is carried. The value
// after the day's last minute is left missing. `before_each_record` is
// called before each old record is read, so a window can be repainted.
std::string LayOutDayFile(std::span<const std::string> tag_names, std::string_view old_file,
                          const std::function<void()>& before_each_record = {});

}  // namespace velmori

#endif  // VELMORI_SETTINGS_DAY_FILE_LAYOUT_H_
