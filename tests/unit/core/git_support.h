#pragma once
// A temporary git repository that the test process works inside: HOME points
// at an empty folder (no user-wide git settings), no GIT_ variable of the
// outer environment is set, and the current directory is the repository
// until the fixture ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "cred_support.h"
#include "support/run_cli.h"
#include "util/process.h"

namespace quarn::test {

class GitRepoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (entry.starts_with("GIT_") && !entry.starts_with("GIT_CONFIG_NOSYSTEM="))
        names.push_back(entry.substr(0, entry.find('=')));
    }
    for (const auto& n : names) cleared_.emplace_back(n, nullptr);
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::create_directories(repo_);
    git({"init", "-q", "-b", "main"});
    git({"config", "user.name", "Tester"});
    git({"config", "user.email", "t@example.com"});
    std::filesystem::current_path(repo_);
  }
  void TearDown() override { std::filesystem::current_path(old_cwd_); }

  // Runs git in the repository and returns its standard output.
  std::string git(std::vector<std::string> args) {
    util::SpawnOptions o;
    o.argv = {"git"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.cwd = repo_.string();
    o.stdin_null = true;
    auto r = util::run_process(o);
    EXPECT_TRUE(r.ok()) << "git failed: " << r.err;
    return r.out;
  }
  void commit(const std::string& message) { git({"commit", "-q", "--allow-empty", "-m", message}); }

  TempDir root_;
  TempDir home_;
  ScopedEnv home_env_{"HOME", home_.str().c_str()};
  ScopedEnv nosystem_{"GIT_CONFIG_NOSYSTEM", "1"};
  ScopedEnv global_{"GIT_CONFIG_GLOBAL", nullptr};
  std::list<ScopedEnv> cleared_;
  std::filesystem::path repo_ = root_.path() / "repo";
  std::filesystem::path old_cwd_;
};

}  // namespace quarn::test
