// standin-engine: a stand-in for the collection engine, which is outside
// this system. It makes up plausible readings for the tags of an
// installation (synthetic_signal.h) and writes them into the raw data
// files in the engine's record format, so the system can be shown and
// tested without a SCADA.
//
//   standin-engine write FOLDER FROM TO
//       Writes every minute from FROM to TO into the day files of the
//       installation FOLDER and ends. FROM and TO are "yyyy/mm/dd hh:nn",
//       or a date alone (FROM: its 00:00, TO: its 23:59).
//
//   standin-engine [1|0]
//       Runs as the engine of the installation it lies in until it is
//       told to end (SIGTERM, SIGINT, or its stop program): writes each
//       minute's readings at that minute, holds the engine's window and
//       answers the engine's conversation (live_engine.h). Without an
//       argument or with "1" it collects from the start, as the settings
//       program and the watchdog start the engine; with "0" it waits to be
//       told to collect.
//
//   LXEnd
//       Started under the name of the engine's stop program, it ends the
//       running engine of its installation and waits until it has gone.
//
// The other programs start the engine as "LXEngine" and its stop program
// as "LXEnd": an installation that is to run this stand-in holds it under
// those names too (the demonstration installation has the links LXEngine
// and LXEnd -> standin-engine).

#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "core/databases/db_paths.h"
#include "platform/db/db.h"
#include "platform/db/db_place.h"
#include "platform/text/datetime.h"
#include "tools/standin_engine/day_files.h"
#include "tools/standin_engine/live_engine.h"
#include "tools/standin_engine/synthetic_signal.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

int Usage() {
  std::fprintf(stderr,
               "usage: standin-engine write FOLDER FROM TO   (yyyy/mm/dd[ hh:nn])\n"
               "       standin-engine [1|0]                  (run as the engine)\n");
  return 2;
}

// A date alone stands for its first minute, or its last when `end`.
bool ParseMinute(const std::string& text, bool end, DateTime* out) {
  if (!ParseDateTime(text, out)) return false;
  if (text.find(':') == std::string::npos && end) *out = AddMinutes(*out, 1439);
  return true;
}

int Write(const fs::path& folder, const std::string& from_text, const std::string& to_text) {
  DateTime from, to;
  if (!ParseMinute(from_text, false, &from) || !ParseMinute(to_text, true, &to)) {
    std::fprintf(stderr, "standin-engine: not a date and time: %s\n",
                 (ParseMinute(from_text, false, &from) ? to_text : from_text).c_str());
    return 2;
  }
  auto master = MasterDbPlaceOf(folder).Open(kMasterSchema);
  const std::vector<SignalTag> tags = LoadCollectedTags(*master);
  master->Close();
  WriteSyntheticMinutes(folder, tags, from, to);
  std::printf("standin-engine: %zu tags, %s to %s\n", tags.size(), from_text.c_str(),
              to_text.c_str());
  return 0;
}

// Whether the program was started under the stop program's name, ".exe"
// and letter case aside, as the programs start it.
bool StartedAsStopProgram(const char* argv0) {
  std::string name = fs::path(argv0).filename().string();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
    name.resize(name.size() - 4);
  return name == "lxend";
}

int Main(int argc, char** argv) {
  if (StartedAsStopProgram(argv[0])) return RunEngineStop();
  if (argc == 5 && std::strcmp(argv[1], "write") == 0) return Write(argv[2], argv[3], argv[4]);
  if (argc == 1) return RunLiveEngine(true);
  if (argc == 2 && (std::strcmp(argv[1], "1") == 0 || std::strcmp(argv[1], "0") == 0)) {
    return RunLiveEngine(argv[1][0] == '1');
  }
  return Usage();
}

}  // namespace
}  // namespace velmori

int main(int argc, char** argv) {
  try {
    return velmori::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "standin-engine: %s\n", e.what());
    return 1;
  }
}
