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

// Test-only switch: "fake:<state-file>" selects the file-backed fake below;
// anything else (or unset) selects the Secret Service.
inline constexpr const char* kBackendEnv = "QUARN_TEST_CREDENTIAL_BACKEND";

// The process's backend, chosen on first use and never destroyed (worker
// threads that outlive a timed-out call may still be using it at exit).
Backend& backend();

// Secret Service over D-Bus through libsecret, loaded with dlopen on first use.
std::unique_ptr<Backend> make_secret_service_backend();

// A fake store kept in a state file, re-read on every call so a test can change
// its behaviour between calls. The file holds an optional first line
// "mode <m>" and then one "<service>\t<account>\t<secret>" line per entry
// (backslash, tab and line feed escaped as \\, \t, \n). Modes:
//   ok           normal store
//   fail         every call fails with "fake credential store failure"
//   hang         every call blocks for a minute, then fails
//   fail-set     writes fail, reads and deletes work
//   fail-delete  deletes fail, reads and writes work
//   delay <ms>   every call waits <ms> milliseconds, then works normally
std::unique_ptr<Backend> make_fake_backend(std::filesystem::path state_file);

}  // namespace quarn::core::credentials
