/*
 * Fills a tag editor's four boxes from one read of the tag's OPC items. FetchTagInfo asks an
 * OpcItemSource for the names that TagInfoItems builds from kItems. It then walks the answers in
 * that same order, writing each readable value's ItemText through the entry's member pointer. A
 * Failure from the source or from ItemText ends the walk with one general notice.
 */
#include "settings/opc_fetch.h"

#include <array>

#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/text/blanks.h"
#include "platform/text/format.h"
#include "settings/error_notice.h"

namespace velmori {

namespace {

// The member pointer lets a single loop write whichever box an item belongs to.
struct Item {
  const char* suffix;
  std::string TagInfoBoxes::*box;
  const char* notice;
};

constexpr std::array<Item, 4> kItems = {{
    {".Description", &TagInfoBoxes::comment, "タグ説明が取得できませんでした"},
    {".HiValueLimit", &TagInfoBoxes::max, "最大値が取得できませんでした"},
    {".LoValueLimit", &TagInfoBoxes::min, "最小値が取得できませんでした"},
    {".Units", &TagInfoBoxes::unit, "単位が取得できませんでした"},
}};

}  // namespace

// The name is not checked: "FIC101" gives "FIC101.Description" through "FIC101.Units".
std::vector<std::string> TagInfoItems(std::string_view tag_name) {
  std::vector<std::string> items;
  for (const Item& item : kItems) items.push_back(std::string(tag_name) + item.suffix);
  return items;
}

std::string ItemText(const OpcItemValue& value) {
  // Half-width blanks only: a full-width one belongs to the text.
  if (const auto* text = std::get_if<std::string>(&value)) return std::string(TrimBlanks(*text));
  if (const auto* number = std::get_if<double>(&value)) {
    return std::string(TrimBlanks(GeneralNumber(*number)));
  }
  if (const auto* truth = std::get_if<bool>(&value)) return *truth ? "True" : "False";
  if (const auto* time = std::get_if<DateTime>(&value)) return db::Value(*time).AsText();
  throw Failure(err::kTypeMismatch, "ItemText", "the value has no text form");
}

std::optional<std::string> FetchTagInfo(std::string_view tag_name, OpcItemSource& source,
                                        MessageSeam& messages, TagInfoBoxes& boxes) {
  if (tag_name.empty()) {
    messages.Notice("タグ名を入力して下さい", kNoticeTitle, MsgIcon::kNone);
    return std::nullopt;
  }
  const std::vector<std::string> items = TagInfoItems(tag_name);
  try {
    const std::vector<OpcItemRead> reads = source.ReadItems(items);
    // Guards the indexing below: a short answer stops the fetch before any box is written.
    if (reads.size() != items.size()) {
      throw Failure(
          err::kApplicationDefined, "FetchTagInfo",
          std::to_string(reads.size()) + " results for " + std::to_string(items.size()) + " items");
    }
    for (size_t i = 0; i < kItems.size(); ++i) {
      if (!reads[i].readable) {
        messages.Notice(kItems[i].notice, kNoticeTitle, MsgIcon::kNone);
        continue;
      }
      try {
        boxes.*kItems[i].box = ItemText(reads[i].value);
      } catch (const Failure& f) {
        // Rewraps the Failure with the item name in front, keeping its number and source, so the
        // returned text says which item stopped the fetch.
        throw Failure(f.number(), f.source(), items[i] + ": " + f.description());
      }
    }
  } catch (const Failure& f) {
    // Only Failure is caught here; any other exception is left to the caller.
    messages.Notice("情報が取得できませんでした", kNoticeTitle, MsgIcon::kNone);
    return f.what();
  }
  return std::nullopt;
}

}  // namespace velmori
