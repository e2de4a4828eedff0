#ifndef VELMORI_SETTINGS_OPC_FETCH_H_
#define VELMORI_SETTINGS_OPC_FETCH_H_

// The tag editor's 情報取得: the description, upper and lower limit and
// unit of the tag named in the editor, read from the SCADA's OPC server
// into four of the editor's boxes. Nothing is stored; the engineer stores
// the tag afterwards.
//
// The server is reached through an OpcItemSource: the OPC UA one
// (opc_ua_source.h), or a scripted one in the tests. A source blocks until
// the server has answered or its time-out has passed; a form that must
// stay painted meanwhile hands the fetch a source that waits on another
// thread and keeps the form's event loop running.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/notice/message_seam.h"
#include "platform/text/datetime.h"

namespace velmori {

// The texts of the editor's boxes that the fetch fills.
struct TagInfoBoxes {
  std::string comment;  // txtComment, the description
  std::string max;      // txtMax, the upper limit
  std::string min;      // txtMin, the lower limit
  std::string unit;     // the text of cmbTan, the unit

  bool operator==(const TagInfoBoxes&) const = default;
};

// An item's value: a text, a number, a truth value, a date-time (local), or
// a value with no text form (null, an array, a structure).
using OpcItemValue = std::variant<std::monostate, std::string, double, bool, DateTime>;

struct OpcItemRead {
  bool readable = false;  // false: the server could not read this item
  OpcItemValue value;
};

class OpcItemSource {
 public:
  virtual ~OpcItemSource() = default;
  // Connects, reads the value of each item and disconnects: one result
  // per item, in the order asked. A connection that cannot be made or a
  // call that fails as a whole is a Failure.
  virtual std::vector<OpcItemRead> ReadItems(const std::vector<std::string>& items) = 0;
};

// The item names of a tag, in the order the boxes are filled.
std::vector<std::string> TagInfoItems(std::string_view tag_name);

// The box text of a value: a number in the general number form, a truth
// value as "True" or "False", a date-time in the general date form
// ("2024/01/05 9:30:15", the date alone at midnight), a text as it is;
// half-width blanks around it removed. A value with no text form is a
// Failure (err::kTypeMismatch, a number that is not finite err::kOverflow).
std::string ItemText(const OpcItemValue& value);

// Runs the fetch for the tag name of the editor. An empty name gives the
// notice "タグ名を入力して下さい" and asks nothing. An item the server
// cannot read gives that item's notice and leaves its box as it was; the
// others are still filled. When the source fails, or a value has no text
// form, the fetch stops there with "情報が取得できませんでした": boxes
// filled before keep their new texts. Returns what stopped the fetch, or
// nothing when it went through.
std::optional<std::string> FetchTagInfo(std::string_view tag_name, OpcItemSource& source,
                                        MessageSeam& messages, TagInfoBoxes& boxes);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_OPC_FETCH_H_
