#include "core/credentials/store.h"

#include <atomic>

namespace quarn::core::credentials {

namespace {
// Constant-initialised, so a factory set by a static initialiser of a test
// build is in place whatever the order of initialisation.
std::atomic<BackendFactory> g_factory{nullptr};
}  // namespace

void set_backend_factory(BackendFactory factory) { g_factory.store(factory); }

Backend& backend() {
  static Backend* chosen = [] {
    BackendFactory make = g_factory.load();
    std::unique_ptr<Backend> b = make ? make() : make_secret_service_backend();
    return b.release();  // intentionally never destroyed
  }();
  return *chosen;
}

}  // namespace quarn::core::credentials
