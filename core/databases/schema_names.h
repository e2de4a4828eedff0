#ifndef VELMORI_CORE_DATABASES_SCHEMA_NAMES_H_
#define VELMORI_CORE_DATABASES_SCHEMA_NAMES_H_

// The names of the tables and columns of the installation's databases
// (core/databases/schema.h makes them), spelt once: a name mistyped in code fails to
// compile rather than failing at run time with "item not found". SQL text
// is built from them too (core/databases/shared_sql.h holds the statements several
// programs send). A name still spelt in a statement is none of these: an
// alias the statement gives a result column, a stored query's parameter,
// an engine's own catalogue (the benchmarks read it), the demonstration's
// laboratory table behind its ODBC source; and the tests keep their own
// SQL as written.

namespace velmori {

namespace tbl {

// Master database.
inline constexpr char kTagMaster[] = "M_TAG";
inline constexpr char kMajorHeadings[] = "大項目情報";
inline constexpr char kMiddleHeadings[] = "中項目情報";
inline constexpr char kMinorHeadings[] = "小項目情報";
inline constexpr char kUnits[] = "M_UNIT";
inline constexpr char kCounterMemory[] = "パルステーブル";

// The layout rows, page titles and print lists of each report kind.
inline constexpr char kDailyLayout[] = "日報情報";
inline constexpr char kMonthlyLayout[] = "月報情報";
inline constexpr char kYearlyLayout[] = "年報情報";
inline constexpr char kDailyTitles[] = "日報ページタイトル";
inline constexpr char kMonthlyTitles[] = "月報ページタイトル";
inline constexpr char kYearlyTitles[] = "年報ページタイトル";
inline constexpr char kDailyPrintList[] = "日報出力ページ";
inline constexpr char kMonthlyPrintList[] = "月報出力ページ";
inline constexpr char kYearlyPrintList[] = "年報出力ページ";

// The master's stored queries that the printing program reads.
inline constexpr char kDailyLayoutSorted[] = "日報情報ソート";
inline constexpr char kMonthlyLayoutSorted[] = "月報情報ソート";
inline constexpr char kYearlyLayoutSorted[] = "年報情報ソート";
inline constexpr char kDailyLayoutPage[] = "日報情報ページ単位抽出";
inline constexpr char kMonthlyLayoutPage[] = "月報情報ページ単位抽出";
inline constexpr char kYearlyLayoutPage[] = "年報情報ページ単位抽出";
inline constexpr char kMajorHeadingList[] = "大項目情報抽出";
inline constexpr char kMiddleHeadingList[] = "中項目情報抽出";
inline constexpr char kMinorHeadingList[] = "小項目情報抽出";
inline constexpr char kUnitList[] = "M_UNITGET";

// Data database: the hours of a day, days of a month, months of a year,
// and the 5- and 30-minute values.
inline constexpr char kDays[] = "D_DDAT";
inline constexpr char kMonths[] = "D_MDAT";
inline constexpr char kYears[] = "D_YDAT";
inline constexpr char kFiveMinutes[] = "D_5DAT";
inline constexpr char kThirtyMinutes[] = "D_30DAT";

}  // namespace tbl

namespace col {

// The tag master, keyed by kTagId; the other tables name a tag by it too.
inline constexpr char kTagId[] = "TAG_ID";
inline constexpr char kTag[] = "TAG";
inline constexpr char kTagName[] = "TAG名称";
inline constexpr char kPattern[] = "有効桁";
inline constexpr char kUpperLimit[] = "最大値";
inline constexpr char kLowerLimit[] = "最小値";
inline constexpr char kMajorHeadingNo[] = "大項目NO";
inline constexpr char kMiddleHeadingNo[] = "中項目NO";
inline constexpr char kMinorHeadingNo[] = "小項目NO";
inline constexpr char kUnitNo[] = "単位NO";
inline constexpr char kTotalFlag[] = "TOTAL_FLG";
inline constexpr char kAverageFlag[] = "AVE_FLG";
inline constexpr char kMaximumFlag[] = "MAX_FLG";
inline constexpr char kMinimumFlag[] = "MIN_FLG";
inline constexpr char kCollectionKind[] = "収集種別";
inline constexpr char kRollupKind[] = "種別";
inline constexpr char kTagKind[] = "P種別";
inline constexpr char kPulseMax[] = "パルスMAX";
inline constexpr char kConversionFactor[] = "換算係数";
inline constexpr char kOperandA[] = "A";
inline constexpr char kOperandB[] = "B";
inline constexpr char kOperandC[] = "C";
inline constexpr char kOperandD[] = "D";
inline constexpr char kOperandE[] = "E";
inline constexpr char kOperandF[] = "F";
// The operands of a calculated tag, in their order in its formula.
inline constexpr const char* kOperands[] = {kOperandA, kOperandB, kOperandC,
                                            kOperandD, kOperandE, kOperandF};
inline constexpr char kFormula[] = "CALC";
inline constexpr char kExcelCell[] = "CellName";
inline constexpr char kExcelFlag[] = "ExFlg";
inline constexpr char kOdbcQuery[] = "QueryTEXT";

// The heading and unit tables: a key (the tag master's column of the same
// name) and a name.
inline constexpr char kHeadingName[] = "名称";

// The counter memory: the reading as text, at most 12 characters, and
// when it was taken: the end of the hour whose reading it is. A second run
// for the same hour can tell from it that the memory already holds this
// hour's reading. Null in rows written before it was kept.
inline constexpr char kReading[] = "data";
inline constexpr char kReadTime[] = "読取時刻";

// The layout rows of a report kind, and its page titles and print lists.
inline constexpr char kPageNo[] = "ページNO";
inline constexpr char kItemNo[] = "項目NO";
inline constexpr char kPage[] = "PAGE";
inline constexpr char kTitle[] = "Title";

// The period and interval tables: a tag's row for a period key (DATE);
// the period tables have a value per slot and the summaries, the interval
// tables one value.
inline constexpr char kDate[] = "DATE";
inline constexpr char kData[] = "DATA";
inline constexpr char kSlotPrefix[] = "DATA_";  // and the slot's number from 1
inline constexpr char kTotal[] = "TOTAL";
inline constexpr char kAverage[] = "AVE";
inline constexpr char kMaximum[] = "MAX";
inline constexpr char kMinimum[] = "MIN";

}  // namespace col

}  // namespace velmori

#endif  // VELMORI_CORE_DATABASES_SCHEMA_NAMES_H_
