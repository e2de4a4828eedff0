#ifndef VELMORI_SETTINGS_TAG_EDITOR_H_
#define VELMORI_SETTINGS_TAG_EDITOR_H_

// frmTag, the tag editor, behind its controls: opening, the checks and
// questions before a tag is stored or deleted, browsing, the formula
// button and closing with the offer to rebuild today's raw data file.
//
// Record n of the day's raw data file belongs to the n-th collected tag in
// TAG order, so every change that adds, removes or renames a collected
// tag shifts the records behind it. TagsChanged remembers that such a
// change was made while the editor is open, and closing then offers the
// rebuild.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/config/config_reads.h"
#include "platform/db/db.h"
#include "platform/notice/message_seam.h"
#include "settings/busy.h"
#include "settings/tag_form.h"
#include "settings/tag_store.h"

namespace velmori {

struct TagEditor {
  TagStore store;
  TagEditorState form;
  // Set once a change that shifts the raw records was made; never cleared
  // while the editor is open.
  bool TagsChanged = false;
  // The OPC server the information fetch asks, read at every opening.
  std::string OpcNodeName;
  std::string OpcServerName;
};

// Texts of the editor, in boxes titled "確認" without an icon.
inline constexpr char kMaxNotNumber[] = "最大値が正しくありません。";
inline constexpr char kMinNotNumber[] = "最小値が正しくありません。";
inline constexpr char kPulseNeedsInstant[] =
    "積算タグを登録する場合は収集種別を瞬時値に設定して下さい。";
inline constexpr char kTagNameMissing[] = "タグ名を入れて下さい。";
inline constexpr char kAskAdd[] = "データを追加します よろしいですか？";
inline constexpr char kAskOverwrite[] = "データを上書登録します よろしいですか？";
inline constexpr char kCannotDelete[] = "削除できません";
inline constexpr char kAskDelete[] = "データを削除します よろしいですか？";
inline constexpr char kTickCalcFirst[] = "計算チェックボックスをチェックして下さい";
inline constexpr char kAskRebuild[] =
    "タグの追加・削除を実施した場合は再設定をする必要があります。ここで再設定しますか？";
inline constexpr char kRebuildDone[] = "再設定により1分ファイルを再作成しました。";
inline constexpr char kRebuildDoneTitle[] = "設定完了";

// Opening: TagsChanged 0, the OPC server from [Node] Name and [OPC]
// ServerName, the record sets on `master`, the lists of the heading and
// format boxes, and the first tag shown (the editor cleared when there is
// none). A database failure is thrown.
void OpenTagEditor(TagEditor& editor, db::Database& master, CalcFormState& calc);

// Where the tag editor reads VELMORI.ini (core/config/config_reads.h).
std::vector<ConfigReading> TagEditorConfigReads();
// Closes the record sets; the database stays open.
void CloseTagEditor(TagEditor& editor);

// The checks of 追加登録 and 上書登録, in their order, each with its notice.
// 積算差分 without 瞬時値 is told and the checks go on. True when the tag
// may be stored.
bool CheckTagBeforeStore(const TagEditorState& form, MessageSeam& seam);

// 追加登録, 上書登録 and 削除 run their database work through `busy`, after
// the question and before any notice of a failure.

// 追加登録. After a Yes, a tag that is neither calculated nor manual input
// sets TagsChanged, before the store and whatever its outcome.
void AddTagClicked(TagEditor& editor, CalcFormState& calc, MessageSeam& seam,
                   const BusyRunner& busy = RunPlainly);
// 上書登録. A store that renames a collected tag, or turns it into a tag
// that is not collected or back, sets TagsChanged.
void EditTagClicked(TagEditor& editor, CalcFormState& calc, MessageSeam& seam,
                    const BusyRunner& busy = RunPlainly);
// 削除. The row stored under txtTagID decides whether TagsChanged is set,
// not the boxes on screen: deleting a collected tag sets it.
void DeleteTagClicked(TagEditor& editor, CalcFormState& calc, MessageSeam& seam,
                      const BusyRunner& busy = RunPlainly);

// 先頭, 最終, 次 and 前: nothing when there is no tag; 次 on the last tag and
// 前 on the first show it again. What was entered and not stored is
// replaced. A database failure is thrown.
enum class TagMove { kFirst, kLast, kNext, kPrevious };
void MoveTag(TagEditor& editor, CalcFormState& calc, TagMove move);

// 計算式: true when the formula dialog is to be shown; the notice when 計算
// is not ticked.
bool FormulaButtonClicked(const TagEditorState& form, MessageSeam& seam);

// 閉じる: after a change that shifted the raw records, asks whether to
// rebuild today's file and, on Yes, runs `rebuild`; a rebuild that
// completed is told in a notice titled "設定完了", one that failed has told
// its own failure. A client asks nothing: the engine's file lies on the
// server PC, not beneath this one. The caller then closes the editor.
void CloseTagEditorClicked(const TagEditor& editor, bool client_mode, MessageSeam& seam,
                           const std::function<bool()>& rebuild);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_TAG_EDITOR_H_
