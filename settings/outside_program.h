#ifndef VELMORI_SETTINGS_OUTSIDE_PROGRAM_H_
#define VELMORI_SETTINGS_OUTSIDE_PROGRAM_H_

// The programs outside the system that 設定 starts from the program folder
// (the report viewer, the collection engine and its stop program, the
// tag-master workbook tool): a start that fails is told to the engineer
// and written to the error log, never passed over in silence.

#include <string>
#include <string_view>

#include "platform/notice/message_seam.h"

namespace velmori {

// Starts `program` ("Ledrix.exe") from the program folder with `argument`
// ("" for none), not waiting for it. When it cannot be started: the log
// line "設定 <name>起動エラー発生" with its path, then the notice
// NotStartedText, and false.
bool StartOutsideProgram(std::string_view program, std::string_view argument, MessageSeam& seam);

// "<name>を起動できません <program folder>/<name>", the name without ".exe".
std::string NotStartedText(std::string_view program);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_OUTSIDE_PROGRAM_H_
