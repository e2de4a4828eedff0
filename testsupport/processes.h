#ifndef VELMORI_TESTSUPPORT_PROCESSES_H_
#define VELMORI_TESTSUPPORT_PROCESSES_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace velmori::test {

struct RunningProcess {
  pid_t pid = 0;
  std::string name;  // the short name /proc keeps, such as "soffice.bin"
};

// The processes whose command line mentions `marker`. One that ends while
// it is looked at is left out: on a busy machine processes come and go
// all the time.
std::vector<RunningProcess> ProcessesMentioning(const std::string& marker);

// Standard output of a shell command ("" when it cannot be started).
std::string CommandOutput(const std::string& command);

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_PROCESSES_H_
