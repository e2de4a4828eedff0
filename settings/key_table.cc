/*
 * Converts a key's stored text into the value its control shows, and builds the notice texts a
 * registration uses. WholeNumber is shared by the flag, text and number conversions. Each Shown...
 * function accepts only its own ways of showing and throws an invalid-procedure-call Failure for
 * any other.
 */
#include "settings/key_table.h"

#include "platform/base/error.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

// The whole number a text stands for, halves to the even neighbour;
// nothing for a text that is no number or lies beyond 32 bits.
std::optional<int32_t> WholeNumber(const std::string& text) {
  try {
    // Any Failure from parsing or rounding becomes nothing; "2.5" gives 2 and "3.5" gives 4.
    return ToInt32Rounded(ToDouble(text));
  } catch (const Failure&) {
    return std::nullopt;
  }
}

}  // namespace

std::string PickList::Text() const {
  // A chosen index outside the entries reads as no choice, not as an out-of-range access.
  return chosen >= 0 && chosen < static_cast<int>(entries.size()) ? entries[chosen] : std::string();
}

bool PickList::Choose(std::string_view text) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == text) {
      chosen = static_cast<int>(i);
      return true;
    }
  }
  // A failed Choose clears any earlier choice, which RefusalOf treats as no choice for a list that
  // requires one.
  chosen = -1;
  return false;
}

std::vector<std::string> NumberEntries(int first, int last) {
  std::vector<std::string> entries;
  // first greater than last gives no entries.
  for (int n = first; n <= last; ++n) entries.push_back(std::to_string(n));
  return entries;
}

bool ShownFlag(Shown shown, const std::string& stored) {
  switch (shown) {
    case Shown::kOnWhenOne: return stored == "1";
    // A missing key reads as "", so the flag shows on.
    case Shown::kOffWhenZero: return stored != "0";
    case Shown::kOnWhenNonZero: {
      const std::optional<int32_t> n = WholeNumber(stored);
      // "0.4" rounds to 0 and shows off; a non-number also shows off.
      return n && *n != 0;
    }
    default: break;
  }
  throw Failure(err::kInvalidProcedureCall, "ShownFlag", "not a flag's way of showing");
}

std::string ShownText(Shown shown, const std::string& stored, const char* fallback) {
  switch (shown) {
    case Shown::kText: return stored;
    case Shown::kTextOr: return stored.empty() ? fallback : stored;
    case Shown::kWholeNumberOr: {
      const std::optional<int32_t> n = WholeNumber(stored);
      return n ? std::to_string(*n) : fallback;
    }
    default: break;
  }
  throw Failure(err::kInvalidProcedureCall, "ShownText", "not a text's way of showing");
}

int32_t ShownNumber(Shown shown, const std::string& stored, const char* fallback, int32_t max) {
  const std::optional<int32_t> n = WholeNumber(stored);
  switch (shown) {
    case Shown::kNumberOr:
      if (n) return *n;
      break;
    case Shown::kCountUpTo:
      if (n && *n >= 0 && *n <= max) return *n;
      break;
    default:
      throw Failure(err::kInvalidProcedureCall, "ShownNumber", "not a number's way of showing");
  }
  // The fallback is parsed the same way; e.g. kCountUpTo with max 5 and stored "7" returns the
  // fallback's number, or 0 if it is no number.
  return WholeNumber(fallback).value_or(0);
}

void ShowEntry(PickList& list, Shown shown, const std::string& stored, const char* fallback) {
  if (list.Choose(stored)) return;
  switch (shown) {
    case Shown::kEntry:
      // Any other unmatched text leaves nothing chosen, since the failed Choose cleared the
      // choice.
      if (stored.empty()) list.Choose(fallback);
      return;
    case Shown::kEntryOrOwn:
      // Even an empty stored text no entry equals becomes an empty entry of its own.
      list.entries.push_back(stored);
      list.chosen = static_cast<int>(list.entries.size()) - 1;
      return;
    default: break;
  }
  throw Failure(err::kInvalidProcedureCall, "ShowEntry", "not a list's way of showing");
}

std::string LineBreakNotice(std::string_view label) {
  return std::string(label) + "に改行は使えません。";
}

std::string NoChoiceNotice(std::string_view label) {
  return std::string(label) + "を選択して下さい。";
}

std::string WholeValueNotice(std::string_view label, size_t max_bytes) {
  return std::string(label) + "は" + std::to_string(max_bytes) +
         "バイト以内の、シフトJISで書ける文字だけにして下さい。";
}

bool HasLineBreak(std::string_view text) {
  // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string WriteFailedNotice(const std::vector<std::string>& keys) {
  std::string text = "設定ファイルに書き込めませんでした。";
  for (const std::string& key : keys) text += "\n" + key;
  return text;
}

}  // namespace velmori
