#ifndef VELMORI_CORE_DATABASES_DB_UPKEEP_H_
#define VELMORI_CORE_DATABASES_DB_UPKEEP_H_

// The installation's databases kept and copied wherever they lie: the
// place says how, so that a caller asks for the work and names no engine.
// Failures are velmori::Failure.

#include <string>

#include "platform/db/db_place.h"

namespace velmori {

// The data database at `data` compacted where it lies. A file is compacted
// in place through the engine (db::CompactInPlace), a write of another
// program under way waited for up to `wait_ms`. On a server the data
// tables its schema holds are compacted and their statistics renewed
// there, a lock another session holds on one (schema work) waited for up
// to `wait_ms`. -1: as long as any write of the layer waits. A connection
// text is refused as the opening refuses it.
void CompactDataDatabaseAt(const db::Place& data, int wait_ms = -1);

// The database at `from` copied whole to the file `to`: a file through the
// engine (db::CopyDatabase), a server's `schema` as a file of the
// installation's layout (CopyServerToFiles). A connection text is refused
// as the opening refuses it.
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
