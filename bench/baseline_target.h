#ifndef VELMORI_BENCH_BASELINE_TARGET_H_
#define VELMORI_BENCH_BASELINE_TARGET_H_

// Apart from the baseline itself, so that the plant that names its
// databases and the baseline that works on them need not include each
// other.

#include <string>

namespace velmori::bench {

// Where the plant's databases are: two files, or the schemas "master" and
// "data" of the server database `server_uri` names.
struct BaselineTarget {
  std::string master_path;
  std::string data_path;
  std::string server_uri;  // "" for the files
};

}  // namespace velmori::bench

#endif  // VELMORI_BENCH_BASELINE_TARGET_H_
