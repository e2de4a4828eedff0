#ifndef VELMORI_TOOLS_STANDIN_ENGINE_LIVE_ENGINE_H_
#define VELMORI_TOOLS_STANDIN_ENGINE_LIVE_ENGINE_H_

// The stand-in engine running as the collection engine does: it writes
// each minute's readings into the day file at that minute, and can be
// found and talked to the way the settings program and the watchdog
// expect of the engine.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/datetime.h"

namespace velmori {

// The engine's main window, as the other programs look for it.
inline constexpr std::string_view kEngineWindowClass = "ThunderRT6FormDC";
inline constexpr std::string_view kEngineWindowCaption = "LXEngine";
// Its conversation: "LxEngine|form1", item "txtDDE", which reads "1" while
// collecting and "0" when not; poking "1" starts collecting, "0" stops it.
inline constexpr std::string_view kEngineDdeApplication = "LxEngine";
inline constexpr std::string_view kEngineDdeTopic = "form1";
inline constexpr std::string_view kEngineDdeItem = "txtDDE";
// Poking "1" to this item of the conversation ends the engine: how the
// stand-in's stop program asks it to.
inline constexpr std::string_view kEngineEndItem = "End";

// The minute-by-minute writing, apart from any clock so that it can be
// driven with chosen times.
class MinuteCollector {
 public:
  // Collects into the installation `folder`, whose master database gives
  // the tags (read anew every minute, so tags added meanwhile are
  // collected from the next minute on).
  MinuteCollector(std::filesystem::path folder, bool collecting);

  bool collecting() const { return collecting_; }
  // Starting writes the minute `now` lies in at once, if not yet written.
  void SetCollecting(bool on, DateTime now);

  // Writes the readings of the minute `now` lies in, once per minute and
  // only while collecting: the day's file is made when the day begins (or
  // remade when the tags changed), then each tag's value is written in
  // place. Returns whether it wrote. Failures (no master database, a file
  // that cannot be written) pass on; the minute is tried again at the
  // next call.
  bool Step(DateTime now);

 private:
  std::filesystem::path folder_;
  bool collecting_;
  std::optional<int64_t> last_minute_;
};

// Runs the engine on the installation it lies in until SIGTERM or SIGINT:
// holds the engine's window, answers its conversation and collects each
// minute while collecting. A second engine of the same installation, or a
// window or conversation that cannot be set up, ends it with a message and
// status 1; otherwise it returns 0.
int RunLiveEngine(bool collecting);

// The stand-in as the engine's stop program LXEnd: tells the running
// engine of its installation to end and waits until its window has gone,
// at most `timeout`. 0 when it has ended; 1, with a message, when no
// engine runs, it did not take the request, or it is still there.
int RunEngineStop(std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace velmori

#endif  // VELMORI_TOOLS_STANDIN_ENGINE_LIVE_ENGINE_H_
