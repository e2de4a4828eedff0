#ifndef VELMORI_AUTOPRINT_TESTING_REPORT_TEST_PLANT_H_
#define VELMORI_AUTOPRINT_TESTING_REPORT_TEST_PLANT_H_

// A plant for the exporter tests: a temporary installation with a run
// whose databases are open, helpers to lay out pages and to read the
// expected files kept in testdata/. Header only, so the exporters' library
// never links the test helpers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "autoprint/report_state.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "platform/text/datetime.h"
#include "testsupport/crlf_lines.h"

namespace velmori::test {

class ExportPlant : public PlantFixture {
 public:
  explicit ExportPlant(DbEngine engine = DbEngine::kSqlite) : PlantFixture(engine) {
    run.master = &master();
    run.data = &data();
    run.report.kind = ReportKind::kDaily;
    run.report.page_query = "日報情報ページ単位抽出";
    run.report.first_row_label = 1;
    std::filesystem::create_directories(Path("csv"));
  }

  // A tag with its headings: numbers into 大項目NO, 中項目NO, 小項目NO, 単位NO.
  int64_t AddTagWithHeadings(const TagSpec& spec, int big, int middle, int small, int unit) {
    const int64_t id = AddTag(spec);
    master().Execute(
        "UPDATE M_TAG SET [大項目NO] = ?, [中項目NO] = ?, [小項目NO] = ?, [単位NO] = ? "
        "WHERE TAG_ID = ?",
        {big, middle, small, unit, id});
    return id;
  }
  // A heading or unit row: table 大項目情報, 中項目情報, 小項目情報 or M_UNIT.
  void AddHeading(const std::string& table, const std::string& key, int number,
                  const std::string& name) {
    master().Execute("INSERT INTO [" + table + "] ([" + key + "], [名称]) VALUES (?, ?)",
                     {number, name});
  }
  void AddItem(const std::string& layout, int page, int number, int64_t tag_id) {
    master().Execute(
        "INSERT INTO [" + layout + "] ([ページNO], [項目NO], [TAG_ID]) VALUES (?, ?, ?)",
        {page, number, tag_id});
  }
  void AddDailyItem(int page, int number, int64_t tag_id) {
    AddItem("日報情報", page, number, tag_id);
  }
  void SetTitle(const std::string& table, int page, const std::string& title) {
    master().Execute("INSERT INTO [" + table + "] ([PAGE], [Title]) VALUES (?, ?)", {page, title});
  }
  // A row of D_DDAT, D_MDAT or D_YDAT: fields and their texts (db::Value()
  // for Null); the fields not named stay Null.
  void AddPeriodRow(const std::string& table, int64_t tag_id, const std::string& key,
                    const std::vector<std::pair<std::string, db::Value>>& cells) {
    std::string names = "[TAG_ID], [DATE]";
    std::string marks = "?, ?";
    std::vector<db::Value> values = {tag_id, key};
    for (const auto& [field, value] : cells) {
      names += ", [" + field + "]";
      marks += ", ?";
      values.push_back(value);
    }
    data().Execute("INSERT INTO [" + table + "] (" + names + ") VALUES (" + marks + ")", values);
  }
  // A row of D_30DAT or D_5DAT; `at` as "yyyy/mm/dd hh:nn".
  void AddSlot(const std::string& table, int64_t tag_id, const std::string& at,
               const db::Value& value) {
    DateTime t;
    EXPECT_TRUE(ParseDateTime(at, &t)) << at;
    data().Execute("INSERT INTO [" + table + "] ([TAG_ID], [DATE], [DATA]) VALUES (?, ?, ?)",
                   {tag_id, t, value});
  }

  std::string CsvPath(const std::string& name) const { return Path("csv/" + name).string(); }
  // The file's bytes, "" when there is none.
  std::string CsvBytes(const std::string& name) const { return Read("csv/" + name); }
  bool CsvExists(const std::string& name) const {
    return std::filesystem::exists(Path("csv/" + name));
  }
  // Names in the CSV folder, temporary files included.
  std::vector<std::string> CsvFolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path("csv"))) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // Forgets what a run keeps once read (each page's title, items and
  // selection, the heading names, the period's rows), as the next run of
  // the program starts.
  void NewRun() {
    run.pages.reset();
    run.headings.reset();
    run.period_rows.reset();
    run.period_reads.clear();
  }

  AutoprintRun run;
};

inline DateTime At(const std::string& text) {
  DateTime t;
  EXPECT_TRUE(ParseDateTime(text, &t)) << text;
  return t;
}

// An expected file kept beside the tests, as bytes.
inline std::string Expected(const std::string& name) {
  const std::string path = std::string(VELMORI_SOURCE_DIR) + "/autoprint/csv/testdata/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A file's CP932 bytes as UTF-8 lines, without their CR LF.
inline std::vector<std::string> Lines(const std::string& cp932) {
  return CrLfLines(Cp932ToUtf8(cp932));
}

}  // namespace velmori::test

#endif  // VELMORI_AUTOPRINT_TESTING_REPORT_TEST_PLANT_H_
