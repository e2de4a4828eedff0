#ifndef VELMORI_SLOTCONVERT_CONVERT_DATABASE_H_
#define VELMORI_SLOTCONVERT_CONVERT_DATABASE_H_

// The conversion of a data database of the older layout (a 30-minute table
// D_30DAT and its work table D_30DATWORK, no 5-minute table) to the layout
// the 5-minute and 30-minute aggregation writes: an empty D_5DAT and an
// empty D_30DAT made afresh, D_30DATWORK gone.
//
// It is all or nothing: the database is checked first, and the changes are
// made in one transaction, so a conversion that fails at any point leaves
// the database exactly as it was, its D_30DAT included. A database that
// was converted before holds D_5DAT and is refused unchanged.

#include <functional>
#include <string>
#include <string_view>

namespace velmori {

// Called after each change of the conversion, with the change's name; a
// test makes a change fail by throwing from it.
using ConvertStepHook = std::function<void(std::string_view step)>;

// Converts the data database at `path`. Any failure (no such file, not a
// database, one whose pages are damaged, a database of another layout, a
// change the engine refuses) is a Failure naming the file and what was
// wrong.
void ConvertDataDatabase(const std::string& path, const ConvertStepHook& after_step = nullptr);

// A data database on a database server (`uri`, its schema "data") is made
// by the programs with the 5-minute and 30-minute tables and never has
// the older layout: there is nothing to convert. Returns normally when it
// holds both tables; one it cannot reach (a URI that carries a password
// included) or that lacks one of them is a Failure saying which. Changes
// nothing.
void CheckServerDataDatabase(const std::string& uri);

}  // namespace velmori

#endif  // VELMORI_SLOTCONVERT_CONVERT_DATABASE_H_
