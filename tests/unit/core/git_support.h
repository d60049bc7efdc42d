#pragma once
// A temporary git repository that the test process works inside: HOME points
// at an empty folder (no user-wide git settings), no GIT_ variable of the
// outer environment is set, and the current directory is the repository
// until the fixture ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cred_support.h"
#include "support/run_cli.h"
#include "util/process.h"

namespace quarn::test {

class GitRepoTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  NoOuterGitEnv git_env_;
  std::filesystem::path repo_ = root_.path() / "repo";
  std::filesystem::path old_cwd_;
};

}  // namespace quarn::test
