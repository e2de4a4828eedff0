// The floor of one fivecount or halfcount slot as a process of its own,
// for the benchmarks of the whole programs:
//
//   interval_floor FOLDER MINUTES "yyyy/mm/dd hh:nn:ss" YEARS [URI]
//
// reads the tag master of the installation FOLDER, the slot's raw minutes
// and its rows, and writes and purges what the run does, in one
// transaction with prepared statements: on its SQLite files, or on the
// schemas "master" and "data" of the server database URI.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "bench/baseline_engine.h"
#include "bench/interval_floor.h"
#include "core/databases/db_paths.h"
#include "platform/text/datetime.h"

int main(int argc, char** argv) {
  using namespace velmori;
  using namespace velmori::bench;
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: interval_floor FOLDER MINUTES SLOT_END YEARS [URI]\n");
    return 2;
  }
  try {
    const std::string folder = argv[1];
    const IntervalBuild& build = IntervalBuildFor(std::stoi(argv[2]));
    DateTime slot_end;
    if (!ParseDateTime(argv[3], &slot_end)) throw std::runtime_error("no date-time");
    const auto years = static_cast<int16_t>(std::stoi(argv[4]));
    std::unique_ptr<BaselineDb> master, data;
    if (argc == 6) {
      master = OpenServerBaseline(argv[5], "master");
      data = OpenServerBaseline(argv[5], "data");
    } else {
      const DatabasePlaces places = FormDatabasePlaces("", folder);
      master = OpenSqliteBaseline(places.master.name(), "NORMAL");
      data = OpenSqliteBaseline(places.data.name(), "NORMAL");
    }
    const std::vector<IntervalTag> tags = ReadIntervalTags(*master);
    ReadRawSlot(folder, build, tags, slot_end);
    WriteSlotRows(*data, build, tags, slot_end, years, Commits::kOneTransaction);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "interval_floor: %s\n", e.what());
    return 1;
  }
}
