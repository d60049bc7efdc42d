// File-backed credential store of the test builds, chosen through
// QUARN_TEST_CREDENTIAL_BACKEND. It lives with the tests so that the shipped
// program holds no way to keep secrets in a plain file behind the user's back.
#include "support/fake_credentials.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "util/bounded_read.h"
#include "util/error.h"
#include "util/file_lock.h"
#include "util/staged_file.h"

namespace quarn::test {
namespace {

using core::credentials::Backend;
using core::credentials::StoreError;

// Keeps credentials in one text file: an optional first line with a mode, then one line for each
// entry with service, account and secret parted by tabs. Escaping keeps tabs and newlines within a
// value from breaking that layout. Each operation first lets begin apply the mode, then loads the
// file anew, so nothing is cached and runs see each other's changes. Changes hold the mutex and
// the file lock from load to save. Linking the file is enough to put backend_from_env in place as
// the factory.
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// Undoes escape. A character other than t or n after a backslash stands for itself, and a lone
// backslash at the end is kept. From a\\t comes a, one backslash and t, not a tab, because the
// first backslash takes the second with it.
std::string unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out += n == 't' ? '\t' : n == 'n' ? '\n' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The file's content in memory. The defaults are what a file that cannot be read amounts to: no
// entries, and operations that work.
struct State {
  std::string mode = "ok";
  long delay_ms = 0;
  std::map<std::pair<std::string, std::string>, std::string> entries;
};

class FakeBackend : public Backend {
 public:
  explicit FakeBackend(std::filesystem::path file) : file_(std::move(file)) {}

  std::string name() const override { return "fake"; }

  std::expected<std::string, StoreError> get(const std::string& service, const std::string& account) override {
    // Must come before the lock: begin takes mu_ itself, and a std::mutex cannot be locked twice
    // by one thread.
    auto st = begin("get");
    if (!st) return std::unexpected(st.error());
    std::lock_guard lk(mu_);
    auto s = load();
    auto it = s.entries.find({service, account});
    if (it == s.entries.end()) return std::unexpected(StoreError{StoreError::Kind::NotFound, {}});
    return it->second;
  }

  std::expected<void, StoreError> set(const std::string& service, const std::string& account,
                                      const std::string& secret) override {
    auto st = begin("set");
    if (!st) return std::unexpected(st.error());
    std::lock_guard lk(mu_);
    // Runs of the program at once share the file: one change at a time.
    util::FileLock across(file_);
    // Loaded only once both locks are held. An earlier copy could lack an entry that another run
    // has just added, and save would wipe it out.
    auto s = load();
    s.entries[{service, account}] = secret;
    save(s);
    return {};
  }

  std::expected<void, StoreError> remove(const std::string& service, const std::string& account) override {
    auto st = begin("delete");
    if (!st) return std::unexpected(st.error());
    std::lock_guard lk(mu_);
    // Runs of the program at once share the file: one change at a time.
    util::FileLock across(file_);
    auto s = load();
    // Nothing was erased, so the file is left unwritten.
    if (s.entries.erase({service, account}) == 0) return std::unexpected(StoreError{StoreError::Kind::NotFound, {}});
    save(s);
    return {};
  }

 private:
  // Applies the mode before an operation; an error means the call fails.
  std::expected<void, StoreError> begin(std::string_view op) {
    State s;
    {
      // The lock covers the load alone, so that a call sleeping below does not hold up other
      // threads.
      std::lock_guard lk(mu_);
      s = load();
    }
    auto failure = [] {
      return std::unexpected(StoreError{StoreError::Kind::Failed, "fake credential store failure"});
    };
    if (s.mode == "fail") return failure();
    if (s.mode == "fail-set" && op == "set") return failure();
    if (s.mode == "fail-delete" && op == "delete") return failure();
    // The wait ends in a failure after a minute, so even a caller without a deadline of its own
    // gets an answer.
    if (s.mode == "hang") {
      std::this_thread::sleep_for(std::chrono::seconds(60));
      return failure();
    }
    // A delayed call goes on to succeed. A mode that is not named here acts like "ok".
    if (s.mode == "delay") std::this_thread::sleep_for(std::chrono::milliseconds(s.delay_ms));
    return {};
  }

  State load() const {
    State s;
    std::optional<std::string> text;
    // A read that throws is treated like one that gives no text: the default State is returned.
    try {
      text = util::read_file(file_, 1 << 20);
    } catch (const std::exception&) {}
    if (!text) return s;
    std::istringstream in(*text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
      // Only the first line can set the mode; a later line that begins the same way is read as an
      // entry. "mode delay 200" gives delay and 200, and without a number delay_ms stays 0.
      if (first && line.rfind("mode ", 0) == 0) {
        std::istringstream m(line.substr(5));
        m >> s.mode >> s.delay_ms;
        first = false;
        continue;
      }
      first = false;
      // Tabs within values are stored escaped, so real ones only part the fields. A line with
      // fewer than two is skipped, and of two lines for the same service and account the later
      // wins.
      auto t1 = line.find('\t');
      if (t1 == std::string::npos) continue;
      auto t2 = line.find('\t', t1 + 1);
      if (t2 == std::string::npos) continue;
      s.entries[{unescape(std::string_view(line).substr(0, t1)),
                 unescape(std::string_view(line).substr(t1 + 1, t2 - t1 - 1))}] =
          unescape(std::string_view(line).substr(t2 + 1));
    }
    return s;
  }

  // Writes the mode back as it was loaded, so a change to the entries does not switch it off. Mode
  // 0600 leaves the file to its owner alone.
  void save(const State& s) const {
    std::string out = "mode " + s.mode;
    if (s.mode == "delay") (out += ' ') += std::to_string(s.delay_ms);
    out += "\n";
    for (auto& [k, v] : s.entries) out += escape(k.first) + "\t" + escape(k.second) + "\t" + escape(v) + "\n";
    util::write_atomic(file_, out, 0600);
  }

  std::filesystem::path file_;
  // Orders the threads that share this object; other runs are kept out by the FileLock in set and
  // remove.
  mutable std::mutex mu_;
};

}  // namespace

std::unique_ptr<Backend> make_fake_backend(std::filesystem::path state_file) {
  return std::make_unique<FakeBackend>(std::move(state_file));
}

namespace {

std::unique_ptr<Backend> backend_from_env() {
  const char* sw = std::getenv(core::credentials::kBackendEnv);
  std::string_view v = sw ? sw : "";
  // "fake:" is five characters long, so "fake:/tmp/s" selects the file /tmp/s. A bare "fake:",
  // another value or an unset variable gives the Secret Service backend.
  if (v.starts_with("fake:") && v.size() > 5) return make_fake_backend(std::string(v.substr(5)));
  return core::credentials::make_secret_service_backend();
}

// Test binaries that link this file choose their store from the variable
// before anything asks for one.
const bool kInstalled = (install_test_credential_backend(), true);

}  // namespace

// Hands over the function and not its result, so the variable is read when the factory is called,
// not at installation.
void install_test_credential_backend() { core::credentials::set_backend_factory(backend_from_env); }

}  // namespace quarn::test
