#ifndef VELMORI_SETTINGS_TAG_FORM_H_
#define VELMORI_SETTINGS_TAG_FORM_H_

// The contents of the tag editor (frmTag) and of its formula dialog
// (frmCalc) as the tag store reads and writes them. Option groups hold the
// code of the option selected (nothing when none is), so the mapping to
// M_TAG reads off directly.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/tags/tag_codes.h"

namespace velmori {

// A combo box: its list and the text it shows.
struct ComboBox {
  std::vector<std::string> list;
  std::string text;

  void SelectFirst() { text = list.empty() ? std::string() : list.front(); }
};

// The display formats cmbKeta offers, in its order.
inline const std::vector<std::string>& KetaList() {
  static const std::vector<std::string> list = {"0", "0.0", "0.00", "0.000", "0.0000"};
  return list;
}

// 収集種別 of optSyun, 瞬時値: the hour holds the minute value read at the
// hour, so there is no statistic to name among the collection kinds.
inline constexpr int16_t kInstantCollection = 0;

struct TagEditorState {
  std::string tag_id;                        // not shown: TAG_ID of the tag shown, "" for none
  std::string tag_name;                      // txtTagName
  std::string comment;                       // txtComment
  ComboBox display_format{KetaList(), "0"};  // cmbKeta
  std::string upper_limit;                   // txtMax
  std::string lower_limit;                   // txtMin
  ComboBox major_heading, middle_heading, minor_heading, unit;  // headings and unit, by name

  bool total_flag = false, average_flag = false, maximum_flag = false, minimum_flag = false;
  // 収集種別 of the option selected: optSyun 0, optHei 1, optDai 2, optSyo 3,
  // optGo 4, optTe 5.
  std::optional<int16_t> collection_kind = kInstantCollection;
  // 種別: optTotal 0, optAve 1, optMax 2, optMin 3, optRui 4.
  std::optional<int16_t> rollup_kind = kRollupTotal;

  // The kind boxes chkPals, chkRiki, chkCalc, chkUnten, chkKakin, chkKakin2,
  // chkDB and chkMae, in this order; chkRiki is not shown and only set by showing a tag.
  bool pulse_counter = false, power_factor = false, calculated = false, run_time = false;
  bool excel_result = false, excel_read_link = false, odbc = false, hour_before = false;
  // P種別 of the power-factor option selected: optSusumi 2, optOkure 3,
  // optZettai 4.
  std::optional<int16_t> power_factor_kind = kPowerFactorLead;

  std::string pulse_maximum = "99999999";  // txtMaxCnt
  std::string conversion_factor = "1";     // txtKanzan
  std::string excel_cell;                  // txtDtag
  std::string odbc_query;                  // txtQuery
};

// The formula dialog lives as long as the program: its contents outlive
// the tag shown and the editor itself.
struct CalcFormState {
  std::array<std::string, 6> Memory;  // tag names of the operands A to F
  std::string formula = "A+B+C";
  int16_t operand_index = 0;  // the operand box, 0 to 5, the tag list fills
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_TAG_FORM_H_
