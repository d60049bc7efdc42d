#pragma once
// The operating system's credential store, one entry per (service, account)
// holding a secret text. Backends are blocking; the callers in core/token.h
// run every call on a thread of its own with a time limit.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace quarn::core::credentials {

struct StoreError {
  enum class Kind { NotFound, Failed };
  Kind kind = Kind::Failed;
  std::string message;  // the store's own text (Failed)
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Shown by doctor ("Secret Service", ...).
  virtual std::string name() const = 0;
  virtual std::expected<std::string, StoreError> get(const std::string& service, const std::string& account) = 0;
  // Creates or replaces the entry.
  virtual std::expected<void, StoreError> set(const std::string& service, const std::string& account,
                                              const std::string& secret) = 0;
  virtual std::expected<void, StoreError> remove(const std::string& service, const std::string& account) = 0;
};

// The variable through which the test build of the program chooses its fake
// store. The library never reads it: the shipped program always talks to the
// real store, whatever the environment says.
inline constexpr const char* kBackendEnv = "QUARN_TEST_CREDENTIAL_BACKEND";

// The process's backend, chosen on first use and never destroyed (worker
// threads that outlive a timed-out call may still be using it at exit).
Backend& backend();

// How backend() makes the process's backend (default: the Secret Service).
// Only a call before the first backend() has an effect. The shipped program
// never calls it; test builds install a fake store through it.
using BackendFactory = std::unique_ptr<Backend> (*)();
void set_backend_factory(BackendFactory factory);

// Secret Service over D-Bus through libsecret, loaded with dlopen on first use.
std::unique_ptr<Backend> make_secret_service_backend();

}  // namespace quarn::core::credentials
