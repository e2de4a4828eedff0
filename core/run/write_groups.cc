#include "core/run/write_groups.h"

#include <algorithm>
#include <utility>

#include "core/run/run_stop.h"

namespace velmori {

WriteGroups::WriteGroups(Pause pause, db::Database* memory, db::Database& cells)
    : pause_(std::move(pause)), memory_(memory), cells_(cells) {}

WriteGroups::~WriteGroups() = default;

void WriteGroups::SetGroupReader(GroupReader reader) {
  reader_ = std::move(reader);
  if (cells_transaction_ && rows_ == 0 && !group_read_) ReadGroup();
}

void WriteGroups::BeginRow() {
  // A check point between rows: a run asked to stop ends here, its group
  // undone as a kill would leave it.
  StopIfAsked();
  if (cells_transaction_) return;
  if (memory_ != nullptr) memory_transaction_.emplace(*memory_, db::WriteLock::kRows);
  cells_transaction_.emplace(cells_, db::WriteLock::kRows);
  rows_ = 0;
  group_read_ = false;
  ReadGroup();
}

void WriteGroups::ReadGroup() {
  if (!reader_) return;
  group_read_ = true;
  reader_(rows_ended_);
}

void WriteGroups::EndRow() {
  ++rows_ended_;
  if (++rows_ == kRowsPerWriteGroup) Commit();
}

void WriteGroups::Finish() {
  if (cells_transaction_) Commit();
}

void WriteGroups::Commit() {
  // The memory's commit is synced before the cells' begins: after a power
  // cut it is never older than the cells (the cells' own commit may be
  // lost, and the next run of the hour fills them again).
  if (memory_transaction_) {
    // A cell write that fails undoes the memory's too.
    cells_transaction_->SendWrites();
    memory_transaction_->Commit();
    memory_transaction_.reset();
  }
  cells_transaction_->Commit();
  cells_transaction_.reset();
  group_read_ = false;
  if (pause_) pause_(rows_);
  rows_ = 0;
}

std::vector<db::Value> GroupKeys(const std::vector<db::Value>& keys, int first_row) {
  const size_t from = std::min(keys.size(), static_cast<size_t>(first_row));
  const size_t to = std::min(keys.size(), from + kRowsPerWriteGroup);
  return std::vector<db::Value>(keys.begin() + from, keys.begin() + to);
}

}  // namespace velmori
