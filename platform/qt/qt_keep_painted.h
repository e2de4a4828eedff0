#ifndef VELMORI_PLATFORM_QT_QT_KEEP_PAINTED_H_
#define VELMORI_PLATFORM_QT_QT_KEEP_PAINTED_H_

// Work that blocks for a while (a server that may take seconds to answer,
// a day file rewritten and flushed) without leaving the windows white:
// it runs on a thread of its own while this thread keeps painting. The
// engineer's clicks and keys wait meanwhile, so nothing else starts.

#include <functional>

namespace velmori {

// Runs `work` on another thread under the wait cursor and returns when it
// is done; what it throws is thrown here. `work` must not touch widgets.
void RunKeepingPainted(const std::function<void()>& work);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_QT_QT_KEEP_PAINTED_H_
