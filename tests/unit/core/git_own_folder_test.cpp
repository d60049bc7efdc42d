// A run of git on a folder of the program's own: it runs there, and none of
// the variables git lists as pointing at a repository reaches it, whatever
// the caller exported; the rest of the caller's environment does.
#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/git.h"
#include "support/run_cli.h"
#include "support/scoped_env.h"
#include "util/process.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    if (nl > start) out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

// What git itself names as the variables of a repository.
std::vector<std::string> gits_local_variables() {
  util::SpawnOptions o;
  o.argv = {"git", "rev-parse", "--local-env-vars"};
  o.stdin_null = true;
  auto r = util::run_process(o);
  EXPECT_TRUE(r.ok()) << r.err;
  return lines_of(r.out);
}

// The environment and the folder a child started with `o` sees: the options'
// program replaced by a shell that prints them.
struct Seen {
  std::string cwd;
  std::map<std::string, std::string> env;
};

Seen seen_by_child(util::SpawnOptions o) {
  o.argv = {"/bin/sh", "-c", "pwd -P; printf '\\0'; env -0"};
  auto r = util::run_process(o);
  EXPECT_TRUE(r.ok()) << r.err;
  Seen s;
  const auto cut = r.out.find('\0');
  s.cwd = r.out.substr(0, cut == std::string::npos ? 0 : cut);
  if (s.cwd.ends_with('\n')) s.cwd.pop_back();
  for (std::size_t at = cut == std::string::npos ? r.out.size() : cut + 1; at < r.out.size();) {
    auto end = r.out.find('\0', at);
    if (end == std::string::npos) end = r.out.size();
    const std::string kv = r.out.substr(at, end - at);
    if (auto eq = kv.find('='); eq != std::string::npos) s.env[kv.substr(0, eq)] = kv.substr(eq + 1);
    at = end + 1;
  }
  return s;
}

TEST(GitOwnFolder, ClearsWhatGitListsNoMoreNoLess) {
  const auto listed = gits_local_variables();
  ASSERT_FALSE(listed.empty());
  std::set<std::string> ours;
  for (auto v : core::git_repository_variables()) ours.emplace(v);
  EXPECT_EQ(ours, std::set<std::string>(listed.begin(), listed.end()));
}

// For any set of the listed variables, with any values, the child has none
// of them and runs in the folder named; variables git reads for other ends
// (credentials, ssh, the user's configuration files) still reach it.
TEST(GitOwnFolder, NoRepositoryVariableReachesTheRunInAnyEnvironment) {
  const auto listed = gits_local_variables();
  ASSERT_FALSE(listed.empty());
  TempDir own, caller;
  const fs::path dir = fs::canonical(own.path());
  const std::vector<std::string> values = {
      (caller.path() / ".git").string(), caller.str(), "", "a=b", "line\nfeed", "'x.y'='caller'"};
  const std::map<std::string, std::string> kept = {{"GIT_SSH_COMMAND", "ssh -o BatchMode=yes"},
                                                   {"GIT_CONFIG_GLOBAL", (caller.path() / "gitconfig").string()},
                                                   {"GIT_ASKPASS", "/bin/false"}};
  std::mt19937 rng(40);
  for (int round = 0; round < 64; ++round) {
    SCOPED_TRACE(round);
    std::list<ScopedEnv> env;
    std::vector<std::string> set;
    for (const auto& name : listed) {
      // Each variable alone in the first rounds, all of them in the next, then at random.
      const std::size_t i = &name - listed.data();
      const bool on = round < static_cast<int>(listed.size())    ? static_cast<std::size_t>(round) == i
                      : round == static_cast<int>(listed.size()) ? true
                                                                 : (rng() & 1) != 0;
      if (!on) continue;
      env.emplace_back(name.c_str(), values[rng() % values.size()].c_str());
      set.push_back(name);
    }
    for (const auto& [k, v] : kept) env.emplace_back(k.c_str(), v.c_str());
    const Seen s = seen_by_child(core::git_in_own_folder(dir, {"status"}));
    EXPECT_EQ(s.cwd, dir.string());
    ASSERT_FALSE(set.empty());
    for (const auto& name : listed) EXPECT_FALSE(s.env.contains(name)) << name;
    for (const auto& [k, v] : kept) EXPECT_EQ(s.env.contains(k) ? s.env.at(k) : "(unset)", v) << k;
  }
}

// The same rule applied to a run set up otherwise (one whose output is the
// user's): its own settings stay, the repository's variables go.
TEST(GitOwnFolder, AnyRunCanBeMadeOneOnTheProgramsFolder) {
  TempDir own, caller;
  ScopedEnv dir("GIT_DIR", (caller.path() / ".git").c_str());
  ScopedEnv index("GIT_INDEX_FILE", (caller.path() / ".git/index").c_str());
  util::SpawnOptions o;
  o.argv = {"git", "clone"};
  o.capture_stderr = false;
  o.env_set = {{"LC_ALL", "C"}};
  core::run_in_own_folder(o, own.path());
  EXPECT_FALSE(o.capture_stderr);
  const Seen s = seen_by_child(o);
  EXPECT_EQ(s.cwd, fs::canonical(own.path()).string());
  EXPECT_FALSE(s.env.contains("GIT_DIR"));
  EXPECT_FALSE(s.env.contains("GIT_INDEX_FILE"));
  EXPECT_EQ(s.env.contains("LC_ALL") ? s.env.at("LC_ALL") : "(unset)", "C");
}

// git itself, in a folder of the program's own under the caller's GIT_DIR,
// GIT_WORK_TREE and GIT_INDEX_FILE, works on that folder's repository.
TEST(GitOwnFolder, GitAnswersForTheFolderNamed) {
  TempDir own, caller;
  for (const auto& d : {own.path(), caller.path()}) {
    util::SpawnOptions o;
    o.argv = {"git", "init", "-q", d.string()};
    o.env_unset = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"};
    ASSERT_TRUE(util::run_process(o).ok());
  }
  ScopedEnv dir("GIT_DIR", (caller.path() / ".git").c_str());
  ScopedEnv tree("GIT_WORK_TREE", caller.str().c_str());
  ScopedEnv index("GIT_INDEX_FILE", (caller.path() / ".git/index").c_str());
  auto r =
      util::run_process(core::git_in_own_folder(own.path(), {"rev-parse", "--absolute-git-dir", "--show-toplevel"}));
  ASSERT_TRUE(r.ok()) << r.err;
  const std::string top = fs::canonical(own.path()).string();
  EXPECT_EQ(r.out, top + "/.git\n" + top + "\n");
}

}  // namespace
}  // namespace quarn::test
