#ifndef VELMORI_SETTINGS_BUSY_H_
#define VELMORI_SETTINGS_BUSY_H_

// Work that takes a moment runs through a runner the form hands in, which
// shows the wait cursor while it runs; the logic decides where the work
// begins and ends (after the question, before the notice of a failure),
// the tests run it plainly.

#include <functional>

namespace velmori {

using BusyRunner = std::function<void(const std::function<void()>& work)>;

inline void RunPlainly(const std::function<void()>& work) { work(); }

}  // namespace velmori

#endif  // VELMORI_SETTINGS_BUSY_H_
