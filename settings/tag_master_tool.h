#ifndef VELMORI_SETTINGS_TAG_MASTER_TOOL_H_
#define VELMORI_SETTINGS_TAG_MASTER_TOOL_H_

// The tag-master workbook tool Pointseed, outside the system, as the
// engineer tools reach it: its window to the front, or the tool started.

#include "platform/notice/message_seam.h"

namespace velmori {

inline constexpr char kTagToolWindowClass[] = "ThunderRT6FormDC";
inline constexpr char kTagToolWindowCaption[] = "タグマスター情報展開画面";
inline constexpr char kTagToolProgram[] = "Pointseed.exe";

enum class TagToolOutcome { kToFront, kStarted, kNotStarted };

// A tool that cannot be started is told and logged (StartOutsideProgram).
TagToolOutcome OpenTagMasterTool(MessageSeam& seam);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_TAG_MASTER_TOOL_H_
