#include <cstdlib>
#include <mutex>
#include <string_view>

#include "core/credentials/store.h"

namespace quarn::core::credentials {

Backend& backend() {
  static Backend* chosen = [] {
    const char* sw = std::getenv(kBackendEnv);
    std::string_view v = sw ? sw : "";
    std::unique_ptr<Backend> b;
    if (v.starts_with("fake:") && v.size() > 5) b = make_fake_backend(std::string(v.substr(5)));
    else b = make_secret_service_backend();
    return b.release();  // intentionally never destroyed
  }();
  return *chosen;
}

}  // namespace quarn::core::credentials
