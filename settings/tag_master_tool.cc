/*
 * Brings the tag-master tool's window to the front when one with the expected class and caption
 * exists; otherwise starts the program and reports whether it started.
 */
#include "settings/tag_master_tool.h"

#include "platform/ipc/window_registry.h"
#include "settings/outside_program.h"

namespace velmori {

TagToolOutcome OpenTagMasterTool(MessageSeam& seam) {
  if (FindWindow(kTagToolWindowClass, kTagToolWindowCaption)) {
    RequestForeground(kTagToolWindowClass, kTagToolWindowCaption);
    return TagToolOutcome::kToFront;
  }
  return StartOutsideProgram(kTagToolProgram, "", seam) ? TagToolOutcome::kStarted
                                                        : TagToolOutcome::kNotStarted;
}

}  // namespace velmori
