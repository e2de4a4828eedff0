#ifndef VELMORI_CORE_CONFIG_CONFIG_READS_H_
#define VELMORI_CORE_CONFIG_CONFIG_READS_H_

// The keys of VELMORI.ini a program reads, declared beside the code that
// reads them. Each place of reading names its keys and how to make that
// reading alone; a program lists its places. The catalogue's test makes
// each reading under a ConfigReadWatch and holds what was read against
// what was declared, and the declarations against the readers the
// catalogue names: a key read, declared and catalogued cannot drift apart
// unseen.

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "core/config/config_keys.h"

namespace velmori {

template <size_t N>
using KeyList = std::array<const ConfigKey*, N>;

// The lists one after the other: a reading that calls others reads their
// keys too.
template <size_t... N>
constexpr KeyList<(N + ...)> JoinKeys(const KeyList<N>&... lists) {
  KeyList<(N + ...)> joined{};
  size_t i = 0;
  ((std::ranges::copy(lists, joined.begin() + i), i += lists.size()), ...);
  return joined;
}

// A place where a program reads the file: every key it reads there, and
// that reading made alone, its result thrown away.
struct ConfigReading {
  std::span<const ConfigKey* const> keys;
  void (*read)();
};

// While one lives, every read of a catalogued key (config.h) is noted in
// it. One at a time: it is for tests.
class ConfigReadWatch {
 public:
  ConfigReadWatch();
  ~ConfigReadWatch();
  ConfigReadWatch(const ConfigReadWatch&) = delete;
  ConfigReadWatch& operator=(const ConfigReadWatch&) = delete;

  // The keys read so far, in order, a key read twice twice.
  const std::vector<const ConfigKey*>& read() const { return read_; }

 private:
  friend void NoteConfigRead(const ConfigKey& key);
  std::vector<const ConfigKey*> read_;
};

// Tells the living watch, if there is one, that `key` is read.
void NoteConfigRead(const ConfigKey& key);

}  // namespace velmori

#endif  // VELMORI_CORE_CONFIG_CONFIG_READS_H_
