#ifndef VELMORI_CORE_RUN_WRITE_GROUPS_H_
#define VELMORI_CORE_RUN_WRITE_GROUPS_H_

// A paced pass writes its rows in groups: the writes of a group of rows
// are one transaction per database, committed together, and the pause
// that lets other programs at the machine and the databases comes after
// the commit, as long as the group's rows would have paused one by one.
// No transaction is ever held across a pause, and a run killed in the
// middle of a group leaves the tables as the group before left them.
//
// On a server a group locks the rows it writes, not the schema: a reader
// (SetGroupReader) reads the group's rows with one statement per set as
// the group opens, locking them, and the group's writes go to the server
// with its commit. Other programs' rows are not held up meanwhile.

#include <functional>
#include <optional>
#include <vector>

#include "platform/db/db.h"

namespace velmori {

// Rows per group: few enough that a group's write lock is short and the
// pause after it comes often, enough that commits and syncs stay few.
inline constexpr int kRowsPerWriteGroup = 50;

class WriteGroups {
 public:
  // Pauses for the rows of a group just committed.
  using Pause = std::function<void(int rows)>;

  // `cells`: the database the pass writes. `memory`, when not null: a
  // database whose writes of a group are committed before the group's
  // cells (the counter memory before the cells it belongs to); its write
  // lock is always taken first, so two programs never wait for each other.
  WriteGroups(Pause pause, db::Database* memory, db::Database& cells);
  // Undoes a group still open: a failure on the way ends the run as a kill
  // there would.
  ~WriteGroups();
  WriteGroups(const WriteGroups&) = delete;
  WriteGroups& operator=(const WriteGroups&) = delete;

  // Reads the rows of the group beginning with the pass's row `first_row`
  // (from 0, counted by EndRow): those its next kRowsPerWriteGroup rows
  // will write (Recordset::ReadAgain).
  using GroupReader = std::function<void(int first_row)>;
  // Called for every group opened from now on, and at once for a group
  // open with none of its rows begun: the sets it reads are opened in the
  // first group's transactions.
  void SetGroupReader(GroupReader reader);

  // Before a row's work: a check point for a stop (StopIfAsked), then opens
  // the group's transactions unless one is open.
  void BeginRow();
  // After it: the group's last row commits the group and pauses.
  void EndRow();
  // Commits the group still open and pauses for its rows.
  void Finish();

 private:
  void Commit();
  void ReadGroup();

  Pause pause_;
  db::Database* memory_;
  db::Database& cells_;
  std::optional<db::Transaction> memory_transaction_;
  std::optional<db::Transaction> cells_transaction_;
  GroupReader reader_;
  int rows_ = 0;
  int rows_ended_ = 0;  // of the pass
  bool group_read_ = false;
};

// The keys of the group that begins with row `first_row` of a pass whose
// rows have `keys`, in order: the values a GroupReader reads again.
std::vector<db::Value> GroupKeys(const std::vector<db::Value>& keys, int first_row);

}  // namespace velmori

#endif  // VELMORI_CORE_RUN_WRITE_GROUPS_H_
