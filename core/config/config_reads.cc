#include "core/config/config_reads.h"

#include <atomic>

#include "platform/base/error.h"

namespace velmori {
namespace {

// Atomic because a program may read the file from more than one thread;
// without a watch nothing else happens.
std::atomic<ConfigReadWatch*> watching{nullptr};

}  // namespace

ConfigReadWatch::ConfigReadWatch() {
  ConfigReadWatch* none = nullptr;
  if (!watching.compare_exchange_strong(none, this)) {
    throw Failure(err::kInvalidProcedureCall, "ConfigReadWatch", "a watch is already living");
  }
}

ConfigReadWatch::~ConfigReadWatch() { watching.store(nullptr); }

void NoteConfigRead(const ConfigKey& key) {
  if (ConfigReadWatch* watch = watching.load()) watch->read_.push_back(&key);
}

}  // namespace velmori
