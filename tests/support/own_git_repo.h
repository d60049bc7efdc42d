#pragma once
// A git repository of the test's own, with one commit whose message is a
// title alone, and the current folder inside it while the object lives: a
// command that reads the working copy (the last commit, the branch) then
// answers the same from whatever folder the test binary was started in.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_cli.h"

namespace quarn::test {

class OwnGitRepo {
 public:
  OwnGitRepo() {
    git({"init", "-q", "-b", "main"});
    git({"config", "user.name", "Tester"});
    git({"config", "user.email", "t@example.com"});
    dir_.write("a.txt", "one\n");
    git({"add", "a.txt"});
    git({"commit", "-q", "-m", "first"});
    std::filesystem::current_path(dir_.path());
  }
  ~OwnGitRepo() { std::filesystem::current_path(old_cwd_); }
  OwnGitRepo(const OwnGitRepo&) = delete;
  OwnGitRepo& operator=(const OwnGitRepo&) = delete;

  const TempDir& dir() const { return dir_; }

  // git in the repository, with no settings but its own.
  void git(std::vector<std::string> args) const {
    args.insert(args.begin(), "git");
    auto r = run_program(std::move(args), {{"HOME", dir_.str()}, {"GIT_CONFIG_NOSYSTEM", "1"}}, {}, dir_.str());
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

 private:
  std::filesystem::path old_cwd_ = std::filesystem::current_path();
  TempDir dir_;
};

}  // namespace quarn::test
