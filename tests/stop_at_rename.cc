// Loaded with LD_PRELOAD into a program under test: the first rename()
// whose target path holds $VELMORI_TEST_STOP_AT sends the process SIGTERM
// just before it renames, while the file it wrote is still a temporary
// one. The stop lands at that moment every time, not at whatever moment a
// test's timer happens to hit.

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  static bool sent = false;
  const char* at = std::getenv("VELMORI_TEST_STOP_AT");
  if (!sent && at != nullptr && *at != '\0' && std::strstr(to, at) != nullptr) {
    sent = true;
    kill(getpid(), SIGTERM);
  }
  return real(from, to);
}
