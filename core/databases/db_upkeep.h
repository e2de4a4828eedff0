#ifndef VELMORI_CORE_DATABASES_DB_UPKEEP_H_
#define VELMORI_CORE_DATABASES_DB_UPKEEP_H_

// The installation's databases kept and copied wherever they lie: the
// place says how, so that a caller asks for the work and names no engine.
// Failures are velmori::Failure.

#include <chrono>
#include <optional>
#include <string>

#include "platform/db/db_place.h"

namespace velmori {

// The data database at `data` compacted where it lies (db::Place::Compact):
// a file whole, in place; on a server the data tables its schema holds,
// their statistics renewed. A write of another program under way, or a
// lock another session holds on a table, is waited for up to `wait`
// (none: as long as any write of the layer waits). A connection text is
// refused as the opening refuses it.
void CompactDataDatabaseAt(const db::Place& data,
                           std::optional<std::chrono::milliseconds> wait = std::nullopt);

// The database at `from` copied whole to the file `to` (db::Place::CopyTo):
// a file as it is, a server's `schema` as a file of the installation's
// layout (WriteSchemaFile). A connection text is refused as the opening
// refuses it.
void CopyDatabaseToFile(const db::Place& from, const std::string& schema, const std::string& to);

// The data database at `data` and the master database at `master` copied
// to the files `data_to` and `master_to`. On a server, where both are
// schemas of the one database `data` names, both are written as one moment
// saw them; files are copied one by one, the data first, and a copy made
// stays when the next fails.
void CopyDataAndMasterToFiles(const db::Place& data, const db::Place& master,
                              const std::string& data_to, const std::string& master_to);

}  // namespace velmori

#endif  // VELMORI_CORE_DATABASES_DB_UPKEEP_H_
