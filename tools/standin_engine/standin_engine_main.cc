// A stand-in for the collection engine, which is outside this system: it
// writes the raw minute files of an installation from synthetic signals so
// that the aggregation can be demonstrated and tested without a SCADA.
//
//   standin-engine FOLDER yyyy/mm/dd [HH:MM]
//
// writes the day's file with one record per collected tag of M_TAG in TAG
// order, filled up to HH:MM (the whole day without it).

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "core/raw_data.h"
#include "core/raw_data_writer.h"
#include "core/tag_fields.h"
#include "platform/datetime.h"
#include "platform/db.h"

namespace velmori {
namespace {

// A plausible reading for minute `i` of day `day` of the tag at `tag`.
double Signal(const db::Recordset& tag, int64_t day, int i, uint32_t* seed) {
  *seed = *seed * 1664525u + 1013904223u;
  const double noise = (static_cast<double>(*seed >> 8) / (1u << 24) - 0.5);
  const int64_t id = TagIdOf(tag);
  const double shape = std::sin((i / 1440.0 - 0.25) * 2 * M_PI);
  switch (TagKindOf(tag)) {
    case kPulseTag: {
      const double pulse_max = tag.Field("パルスMAX").AsDouble();
      const double minutes = static_cast<double>(day * 1440 + i);
      return std::fmod(minutes * (5 + id % 7), pulse_max > 0 ? pulse_max : 1e8);
    }
    case kRunTimeTag:
      return (i / 60) % 3 == 0 ? 0 : 1;
    default:
      if ((*seed & 0x3ff) == 0) return kMissingValue;  // the odd lost minute
      return 50 + 30 * shape + 5 * noise + id % 10;
  }
}

int Main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: standin-engine FOLDER yyyy/mm/dd [HH:MM]\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  DateTime day;
  if (!ParseDateTime(argv[2], &day)) {
    std::fprintf(stderr, "standin-engine: not a date: %s\n", argv[2]);
    return 2;
  }
  int last_minute = 1439;
  if (argc > 3) {
    int h = 0, m = 0;
    if (std::sscanf(argv[3], "%d:%d", &h, &m) != 2) {
      std::fprintf(stderr, "standin-engine: not a time: %s\n", argv[3]);
      return 2;
    }
    last_minute = h * 60 + m;
  }
  auto master = db::Database::Open((folder / "LX_DataBase" / "Velmori.mdb").string());
  auto tags = master->OpenRecordset("SELECT * FROM M_TAG ORDER BY TAG", db::RecordsetType::kSnapshot);
  std::vector<RawRecordContent> records;
  const int64_t day_number = day.seconds / 86400;
  uint32_t seed = static_cast<uint32_t>(day_number);
  for (tags->MoveFirst(); !tags->Eof(); tags->MoveNext()) {
    if (!IsCollectedTag(TagKindOf(*tags), CollectionKindOf(*tags))) continue;
    RawRecordContent r(TagNameOf(*tags));
    for (int i = 0; i <= last_minute && i < 1440; ++i) r.values[i] = Signal(*tags, day_number, i, &seed);
    records.push_back(std::move(r));
  }
  const auto file = RawDataFilePath(folder, day);
  WriteRawDataFile(file, records);
  std::printf("%s: %zu records\n", file.string().c_str(), records.size());
  return 0;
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
