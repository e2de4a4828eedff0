#ifndef VELMORI_SETTINGS_TAG_FORM_H_
#define VELMORI_SETTINGS_TAG_FORM_H_

// The contents of the tag editor (frmTag) and of its formula dialog
// (frmCalc) as the tag store reads and writes them. Members keep the names
// of the controls. Option groups hold the code of the option selected
// (nothing when none is), so the mapping to M_TAG reads off directly.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

struct TagEditorState {
  std::string txtTagID;  // not shown: TAG_ID of the tag shown, "" for none
  std::string txtTagName;
  std::string txtComment;
  ComboBox cmbKeta{KetaList(), "0"};
  std::string txtMax;
  std::string txtMin;
  ComboBox cmbDai, cmbTyu, cmbSyo, cmbTan;  // headings and unit, by name

  bool chkTotal = false, chkAve = false, chkMax = false, chkMin = false;
  // 収集種別 of the option selected: optSyun 0, optHei 1, optDai 2, optSyo 3,
  // optGo 4, optTe 5.
  std::optional<int16_t> CollectionOption = 0;
  // 種別: optTotal 0, optAve 1, optMax 2, optMin 3, optRui 4.
  std::optional<int16_t> RollupOption = 0;

  // The kind boxes; chkRiki is not shown and only set by showing a tag.
  bool chkPals = false, chkRiki = false, chkCalc = false, chkUnten = false;
  bool chkKakin = false, chkKakin2 = false, chkDB = false, chkMae = false;
  // P種別 of the power-factor option selected: optSusumi 2, optOkure 3,
  // optZettai 4.
  std::optional<int16_t> PowerFactorOption = 2;

  std::string txtMaxCnt = "99999999";
  std::string txtKanzan = "1";
  std::string txtDtag;
  std::string txtQuery;
};

// The formula dialog lives as long as the program: its contents outlive
// the tag shown and the editor itself.
struct CalcFormState {
  std::array<std::string, 6> Memory;  // tag names of the operands A to F
  std::string txtCalc = "A+B+C";
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_TAG_FORM_H_
