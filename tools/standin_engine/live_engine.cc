/*
 * Runs minute collection as a long-lived process and also provides its stop command.
 * MinuteCollector::Step rereads the collected tags, makes or remakes the day file and writes one
 * value per tag for the current minute. RunLiveEngine serves the DDE conversation and holds the
 * window. It then loops: step, wait until the next whole minute or a request, and handle what
 * arrived. g_stop, set by SIGTERM, SIGINT or a poke to the end item, ends the loop. RunEngineStop
 * sends that poke and waits for the window to vanish.
 */
#include "tools/standin_engine/live_engine.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "core/config/install_names.h"
#include "core/databases/db_paths.h"
#include "core/tags/raw_data.h"
#include "core/tags/raw_data_writer.h"
#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/db_place.h"
#include "platform/ipc/dde.h"
#include "platform/ipc/window_registry.h"
#include "platform/process/program_folder.h"
#include "platform/process/spawn.h"
#include "platform/text/blanks.h"
#include "platform/text/same_name.h"
#include "tools/standin_engine/day_files.h"
#include "tools/standin_engine/synthetic_signal.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

volatile sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

// Without SA_RESTART, so a signal ends the wait in poll() at once.
void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// Milliseconds until the next whole minute of the clock, at least 1.
int MsToNextMinute(DateTime now) {
  // Folds a negative remainder into 0 to 59. At 10:00:05 it is 5, giving 55000 ms; at 10:00:59 it
  // gives 1000.
  const int64_t into_minute = ((now.seconds % 60) + 60) % 60;
  return static_cast<int>((60 - into_minute) * 1000);
}

void Say(const std::string& text) { std::fprintf(stderr, "standin-engine: %s\n", text.c_str()); }

}  // namespace

MinuteCollector::MinuteCollector(fs::path folder, bool collecting)
    : folder_(std::move(folder)), collecting_(collecting) {}

void MinuteCollector::SetCollecting(bool on, DateTime now) {
  collecting_ = on;
  if (on) Step(now);
}

bool MinuteCollector::Step(DateTime now) {
  const int64_t minute = now.seconds / 60;
  // Integer division gives every second of a minute the same key, so repeated calls within 10:00
  // write only once.
  if (!collecting_ || last_minute_ == minute) return false;
  std::vector<SignalTag> tags;
  {
    auto master = MasterDbPlaceOf(folder_).Open(kMasterSchema);
    tags = LoadCollectedTags(*master);
    master->Close();
  }
  const DateTime at{minute * 60};
  const fs::path file = RawDataFilePath(folder_, at);
  EnsureDayFile(file, tags);
  // Minutes since midnight: 10:00:05 gives index 600.
  const int index = static_cast<int>((at.seconds - DateOnly(at).seconds) / 60);
  for (size_t i = 0; i < tags.size(); ++i) {
    // Record numbers start at 1 and follow the tag's position in the list just given to
    // EnsureDayFile.
    WriteRawValue(file, static_cast<int>(i + 1), index, SignalValue(tags[i], at));
  }
  // Set only after every write succeeded, so an exception partway leaves this minute open.
  last_minute_ = minute;
  return true;
}

int RunLiveEngine(bool collecting) {
  CatchStopSignals();
  const fs::path folder = ProgramFolder();
  MinuteCollector collector(folder, collecting);

  std::unique_ptr<DdeServer> dde;
  std::unique_ptr<WindowHold> window;
  try {
    // The conversation first: it refuses a second engine of this folder
    // before that one could show a window of its own.
    dde = DdeServer::Serve(
        kEngineDdeApplication, kEngineDdeTopic,
        [&collector](std::string_view item) -> std::optional<std::string> {
          if (!SameName(item, kEngineDdeItem)) return std::nullopt;
          return std::string(collector.collecting() ? "1" : "0");
        },
        [&collector](std::string_view item, std::string_view value) {
          // A poked value may come as a line, its end and all.
          const std::string_view v = TrimBlanks(value, kAsciiWhiteSpace);
          if (SameName(item, kEngineEndItem) && v == "1") {
            Say("told to end");
            g_stop = 1;
            return true;
          }
          // Returning false refuses the poke: an unknown item, or a value other than 1 or 0.
          if (!SameName(item, kEngineDdeItem)) return false;
          if (v != "1" && v != "0") return false;
          Say(v == "1" ? "collecting" : "stopped");
          try {
            collector.SetCollecting(v == "1", Now());
          } catch (const std::exception& e) {
            Say(e.what());  // collecting is on; the minute is tried again
          }
          return true;
        });
    window = WindowHold::Hold(kEngineWindowClass, kEngineWindowCaption,
                              [] { Say("brought to the front"); });
  } catch (const std::exception& e) {
    Say(e.what());
    return 1;
  }
  Say(std::string("running in ") + folder.string() + (collecting ? ", collecting" : ", stopped"));

  std::error_code ec;
  // An installation that was removed has nothing left to collect for.
  while (!g_stop && fs::exists(folder / install::kDatabaseFolder, ec)) {
    try {
      // Runs on every wake, not only at minute ends; Step's minute guard keeps this to one write
      // per minute.
      collector.Step(Now());
    } catch (const std::exception& e) {
      Say(e.what());
    }
    pollfd fds[2] = {{dde->fd(), POLLIN, 0}, {window->request_fd(), POLLIN, 0}};
    // Waits until the next whole minute unless either descriptor becomes readable. A stop signal
    // cuts the wait short with EINTR, and the loop test then sees g_stop.
    const int rc = poll(fds, 2, MsToNextMinute(Now()));
    if (rc < 0 && errno != EINTR) {
      Say(std::string("waiting failed: ") + std::strerror(errno));
      break;
    }
    // Both are called on every pass, a timeout included.
    dde->Poll();
    window->PollRequests();
  }
  Say("ended");
  return 0;
}

int RunEngineStop(std::chrono::milliseconds timeout) {
  const std::string class_name(kEngineWindowClass);
  const std::string caption(kEngineWindowCaption);
  if (!FindWindow(class_name, caption)) {
    Say("LXEnd: no engine runs");
    return 1;
  }
  // The engine's poke handler sets g_stop on this item, so its loop ends at the next wake.
  if (!DdePoke(kEngineDdeApplication, kEngineDdeTopic, kEngineEndItem, "1")) {
    Say("LXEnd: the engine did not take the request to end");
    return 1;
  }
  constexpr std::chrono::milliseconds kLook{20};
  // Looks every 20 ms until the window is gone. Reaching timeout first counts as failure, so the
  // default 10 s allows about 500 looks.
  for (std::chrono::milliseconds waited{0}; FindWindow(class_name, caption); waited += kLook) {
    if (waited >= timeout) {
      Say("LXEnd: the engine is still there");
      return 1;
    }
    SleepFor(kLook);
  }
  Say("LXEnd: the engine has ended");
  return 0;
}

}  // namespace velmori
