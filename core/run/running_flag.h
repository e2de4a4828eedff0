#ifndef VELMORI_CORE_RUN_RUNNING_FLAG_H_
#define VELMORI_CORE_RUN_RUNNING_FLAG_H_

namespace velmori {

// [SYUKEI] FLG: "1" while an aggregation program runs, "0" once it ended.
// It is a notice for the re-aggregation launcher, not a lock. A write the
// file refuses is logged: a flag stuck at "1" would make the launcher wait
// for ever, so it must not go unnoticed.
void SetRunningFlag(bool running) noexcept;

}  // namespace velmori

#endif  // VELMORI_CORE_RUN_RUNNING_FLAG_H_
