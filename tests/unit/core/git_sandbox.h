#pragma once
// A folder where git and the repository reader see the same files and
// environment, and the readings of git's output the comparisons share.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/git_files.h"
#include "support/run_cli.h"
#include "util/process.h"

namespace quarn::core {
inline void PrintTo(const GitRemoteEntry& r, std::ostream* os) {
  *os << r.name << " " << r.fetch_url.value_or("(none)");
}
}  // namespace quarn::core

namespace quarn::test::git {

using core::GitFilesInput;
using core::GitRemoteEntry;
namespace fs = std::filesystem;

inline std::string chomp(std::string s) {
  if (s.ends_with('\n')) s.pop_back();
  return s;
}

// A folder with a home, an optional system file and the repositories a case
// builds; git and the reader see the same directory and environment. git is
// told where the system file is through GIT_CONFIG_SYSTEM, the reader through
// its input (that variable alone would make it defer to git).
class Sandbox {
 public:
  Sandbox() : root_(fs::canonical(tmp_.path())) {
    fs::create_directories(root_ / "home");
    env_["HOME"] = (root_ / "home").string();
  }

  fs::path root() const { return root_; }
  std::string path(const std::string& rel) const { return (root_ / rel).string(); }

  void write(const std::string& rel, const std::string& text) const {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << text;
  }
  void append(const std::string& rel, const std::string& text) const {
    std::ofstream(root_ / rel, std::ios::binary | std::ios::app) << text;
  }

  // git in a folder under the root; the case fails when git does.
  std::string git(std::vector<std::string> args, const std::string& where = "repo") const {
    auto r = run_git(std::move(args), where);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }
  CliResult run_git(std::vector<std::string> args, const std::string& where) const {
    args.insert(args.begin(), git_path());
    fs::create_directories(root_ / where);
    return run_program(std::move(args), git_env(), {}, path(where));
  }
  void init(const std::string& rel = "repo", const std::string& branch = "main") const {
    git({"init", "-q", "-b", branch, path(rel)}, ".");
  }
  void commit(const std::string& rel = "repo") const {
    git({"-c", "user.name=t", "-c", "user.email=t@e", "commit", "-q", "--allow-empty", "-m", "c"}, rel);
  }

  // GIT_CONFIG_NOSYSTEM, when true, keeps git from this file as well.
  std::map<std::string, std::string> git_env() const {
    auto e = env_;
    e["GIT_CONFIG_SYSTEM"] = path("etc/gitconfig");
    return e;
  }

  GitFilesInput input() const {
    GitFilesInput in;
    in.cwd = path(cwd);
    in.system_config = path("etc/gitconfig");
    in.euid = ::geteuid();
    for (const auto& [k, v] : env_) in.env.push_back(k + "=" + v);
    if (const char* p = std::getenv("PATH")) in.env.push_back(std::string("PATH=") + p);
    return in;
  }

  static std::string git_path() { return util::find_on_path("git").value_or("/usr/bin/git"); }

  std::string cwd = "repo";
  std::map<std::string, std::string> env_;

 private:
  TempDir tmp_;
  fs::path root_;
};

// `git remote -v` as (name, fetch URL) in its order; push lines add nothing.
// A partial clone's fetch line ends with its filter: "URL (fetch) [FILTER]".
inline std::vector<GitRemoteEntry> remotes_by_git(const std::string& out) {
  std::vector<GitRemoteEntry> list;
  std::size_t start = 0;
  while (start < out.size()) {
    auto nl = out.find('\n', start);
    auto line = out.substr(start, nl - start);
    start = nl == std::string::npos ? out.size() : nl + 1;
    auto tab = line.find('\t');
    auto name = line.substr(0, tab);
    auto rest = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    if (list.empty() || list.back().name != name) list.push_back({name, std::nullopt});
    if (rest.ends_with(" (fetch)")) list.back().fetch_url = rest.substr(0, rest.size() - 8);
    else if (auto f = rest.rfind(" (fetch) ["); f != std::string::npos && rest.ends_with("]"))
      list.back().fetch_url = rest.substr(0, f);
  }
  return list;
}

}  // namespace quarn::test::git
