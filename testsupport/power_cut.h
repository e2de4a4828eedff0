#ifndef VELMORI_TESTSUPPORT_POWER_CUT_H_
#define VELMORI_TESTSUPPORT_POWER_CUT_H_

// A folder on a disk that can lose its power: the file system of
// powercut_fs mounted over the folder itself, so that paths stay as they
// were. Every change to the folder's files is counted; the file system can
// be told to freeze after the N-th (the moment of the cut: every later
// change fails), and a cut then takes back everything that was not synced,
// or keeps a replayable random part of it as a disk may. After Unmount the
// folder holds what the disk held when its power came back.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace velmori::test {

// Why the file system cannot be mounted on this machine (no /dev/fuse,
// not root, no powercut_fs), or "" when it can. Asking, or mounting, fails
// a test that has not declared it needs the power cut (test_needs.h).
std::string PowerCutUnavailable();

class PowerCutMount {
 public:
  // Mounts over `folder`; throws std::runtime_error when the mount fails.
  explicit PowerCutMount(const std::filesystem::path& folder);
  // Unmounts and ends the file system's process, whatever happened.
  ~PowerCutMount();
  PowerCutMount(const PowerCutMount&) = delete;
  PowerCutMount& operator=(const PowerCutMount&) = delete;

  // The changes counted so far: writes, truncations, name changes, syncs.
  uint64_t Changes();
  // Freezes the disk once `change` changes have been made.
  void FreezeAfter(uint64_t change);
  // Whether the disk froze, waiting at most `wait` for it.
  bool Frozen(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // The cut: takes back what was not synced (keep_some: of each sector an
  // unsynced change touched, the synced or the latest bytes, and of each
  // file the synced or the latest size, drawn from `seed`); what was taken
  // back, as the file system tells it ("cut writes_undone=... failed=0").
  std::string Cut(uint64_t seed, bool keep_some);
  // Unmounts; the folder shows the disk's own content again.
  void Unmount();

 private:
  std::string Ask(const std::string& command, const std::string& answer_starts);
  std::string ReadLine(std::chrono::milliseconds wait);

  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffered_;
  bool frozen_ = false;
};

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_POWER_CUT_H_
