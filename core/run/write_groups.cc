#include "core/run/write_groups.h"

#include <utility>

#include "core/run/run_stop.h"

namespace velmori {

WriteGroups::WriteGroups(Pause pause, db::Database* memory, db::Database& cells)
    : pause_(std::move(pause)), memory_(memory), cells_(cells) {}

WriteGroups::~WriteGroups() = default;

void WriteGroups::BeginRow() {
  // A check point between rows: a run asked to stop ends here, its group
  // undone as a kill would leave it.
  StopIfAsked();
  if (cells_transaction_) return;
  if (memory_ != nullptr) memory_transaction_.emplace(*memory_);
  cells_transaction_.emplace(cells_);
  rows_ = 0;
}

void WriteGroups::EndRow() {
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
    memory_transaction_->Commit();
    memory_transaction_.reset();
  }
  cells_transaction_->Commit();
  cells_transaction_.reset();
  if (pause_) pause_(rows_);
  rows_ = 0;
}

}  // namespace velmori
