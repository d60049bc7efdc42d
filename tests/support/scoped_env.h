#pragma once
// One environment variable for a scope (null: unset), put back however the
// scope ends: the tests of a binary share the process's environment.
#include <unistd.h>

#include <cstdlib>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace quarn::test {

class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
    if (const char* o = std::getenv(name_.c_str())) old_ = o;
    if (value) ::setenv(name_.c_str(), value, 1);
    else ::unsetenv(name_.c_str());
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// For a scope, no git variable of the outer environment (an exported GIT_DIR
// would point git at another repository) and no system-wide git settings.
class NoOuterGitEnv {
 public:
  NoOuterGitEnv() {
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (entry.starts_with("GIT_") && !entry.starts_with("GIT_CONFIG_NOSYSTEM="))
        names.push_back(entry.substr(0, entry.find('=')));
    }
    for (const auto& n : names) cleared_.emplace_back(n, nullptr);
  }

 private:
  std::list<ScopedEnv> cleared_;
  ScopedEnv nosystem_{"GIT_CONFIG_NOSYSTEM", "1"};
};

}  // namespace quarn::test
