#ifndef VELMORI_TOOLS_STANDIN_ENGINE_DAY_FILES_H_
#define VELMORI_TOOLS_STANDIN_ENGINE_DAY_FILES_H_

// The stand-in engine's day files LX_RawData/yyyymmdd.dat: one record per
// collected tag in TAG order, kept in step with the tag master.

#include <filesystem>
#include <vector>

#include "platform/text/datetime.h"
#include "tools/standin_engine/synthetic_signal.h"

namespace velmori {

// Makes `file` hold one record per tag of `tags`, in that order and named
// after it. A missing file is made with every minute missing. A file whose
// records no longer match (tags were added, deleted or renamed) is made
// anew, each tag keeping the minutes of the record that bore its name, as
// the settings program rebuilds a day. Returns whether the file was made.
// Failures of the raw data writer pass on.
bool EnsureDayFile(const std::filesystem::path& file, const std::vector<SignalTag>& tags);

// Writes the readings of every minute from `from` to `to` (both included,
// whole minutes) into the day files beneath the installation `folder`,
// each day file in one piece. Minutes outside the range keep what the
// files held. Nothing is written when `to` lies before `from`.
void WriteSyntheticMinutes(const std::filesystem::path& folder, const std::vector<SignalTag>& tags,
                           DateTime from, DateTime to);

}  // namespace velmori

#endif  // VELMORI_TOOLS_STANDIN_ENGINE_DAY_FILES_H_
