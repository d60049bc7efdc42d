#pragma once
// A fake platform, a temporary home and a real git working copy whose remote
// points at the fake (http://localhost:PORT/g/r.git, so the API base is
// http://api.localhost:PORT), for running commands end to end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/run_cli.h"
#include "util/process.h"

namespace quarn::test {

// The git program's full path (the runner does not search PATH).
inline std::string git_bin() { return quarn::util::find_on_path("git").value_or("/usr/bin/git"); }

// The text without its ANSI escape sequences (ESC "[" ... letter).
inline std::string strip_ansi(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      i += 2;
      while (i < s.size() && !((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

class CmdFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    git({"init", "-q", "-b", "main"});
    git({"remote", "add", "origin", "http://localhost:" + std::to_string(fake.port()) + "/g/r.git"});
  }

  CliResult git(std::vector<std::string> args) {
    args.insert(args.begin(), git_bin());
    auto r = run_program(std::move(args), base_env(), {}, repo.str());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r;
  }

  std::map<std::string, std::string> base_env() const {
    return {{"HOME", home.str()},
            {"QUARN_TEST_CREDENTIAL_BACKEND", "fake:" + (home.path() / "fake-store.txt").string()},
            {"GIT_CONFIG_NOSYSTEM", "1"},
            {"GIT_TERMINAL_PROMPT", "0"}};
  }

  // Runs quarnctl in the working copy with the token "tok-e2e".
  CliResult cli(std::vector<std::string> args, std::map<std::string, std::string> extra = {},
                std::string in = {}) const {
    auto env = base_env();
    env["QUARN_TOKEN"] = token;
    for (auto& [k, v] : extra) env[k] = v;
    return run_cli(std::move(args), env, std::move(in), repo.str());
  }

  std::string host() const { return "localhost:" + std::to_string(fake.port()); }

  FakePlatform fake;
  TempHome home;
  TempDir repo;
  std::string token = "tok-e2e";
};

}  // namespace quarn::test
