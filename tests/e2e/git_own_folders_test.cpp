// Git runs on folders the program makes or owns (a new repository's, an
// extension's clone) through the binary, with a real git and local bare
// repositories standing in for the platform's git service: a GIT_DIR, work
// tree, index or object folder the caller exported (as git does for its
// hooks) leaves the caller's repository as it was. And the temporary folder
// of `repo create`, left by a push cut short, goes at a later create.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "e2e/cmd_fixture.h"
#include "support/poll.h"
#include "support/process_group.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// A caller's working copy (the fixture's repo, its remote renamed `upstream`
// so that no `origin` is there, on branch `feature` beside `main`) and bare
// repositories at bares/<path>.git that the platform's git URLs lead to.
class OwnFolders : public CmdFixture {
 protected:
  void SetUp() override {
    CmdFixture::SetUp();
    const std::string base = "file://" + bares.str() + "/";
    // The group grp's URLs over http (pushes, create's clone) and every https
    // URL (repo clone, extensions) lead to the bare repositories; the
    // caller's own remote (g/r) is not rewritten.
    home.write(".gitconfig", "[user]\n\tname = t\n\temail = t@e\n[url \"" + base + "\"]\n\tinsteadOf = https://" +
                                 host() + "/\n\tinsteadOf = https://gitlocal.test/\n[url \"" + base +
                                 "grp/\"]\n\tinsteadOf = http://" + host() + "/grp/\n");
    git({"remote", "rename", "origin", "upstream"});
    repo.write("mine.txt", "the caller's own file\n");
    git({"add", "mine.txt"});
    git({"commit", "-q", "-m", "caller's first"});
    git({"checkout", "-q", "-b", "feature"});
    repo.write("mine.txt", "the caller's work in progress\n");
    git({"commit", "-q", "-am", "caller's second"});
  }

  // git outside the caller's working copy, with the test's configuration only.
  CliResult tool(std::vector<std::string> args) {
    args.insert(args.begin(), git_bin());
    auto r = run_program(std::move(args), base_env());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r;
  }
  fs::path bare(const std::string& path) const { return bares.path() / (path + ".git"); }
  // An empty bare repository, or one with a commit holding `files` (name, text).
  void make_bare(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files = {}) {
    tool({"init", "-q", "--bare", "-b", "main", bare(path).string()});
    if (files.empty()) return;
    TempDir work;
    tool({"init", "-q", "-b", "main", work.str()});
    for (const auto& [name, text] : files) work.write(name, text);
    tool({"-C", work.str(), "add", "-A"});
    tool({"-C", work.str(), "commit", "-q", "-m", "seed"});
    tool({"-C", work.str(), "push", "-q", bare(path).string(), "main"});
  }
  std::string in_bare(const std::string& path, std::vector<std::string> args) {
    args.insert(args.begin(), {"--git-dir", bare(path).string()});
    return tool(std::move(args)).out;
  }

  // Everything of the caller's repository a stray git run could change: refs
  // and what they point at, HEAD, the configuration (remotes among it), the
  // index and the objects.
  std::string caller_state() {
    std::string s;
    s += git({"for-each-ref", "--format=%(refname) %(objectname)"}).out;
    s += git({"symbolic-ref", "HEAD"}).out;
    s += slurp(repo.path() / ".git/config");
    s += "index: " + slurp(repo.path() / ".git/index");
    s += git({"count-objects", "-v"}).out;
    s += git({"rev-list", "--all", "--count"}).out;
    return s;
  }

  TempDir bares;
};

// The variables a caller may have exported, each naming its repository.
struct Exported {
  const char* name;
  std::vector<std::pair<std::string, std::string>> vars;  // "{repo}" stands for the caller's working copy
};

void PrintTo(const Exported& e, std::ostream* os) { *os << e.name; }

const std::vector<Exported> kExported = {
    {"GitDir", {{"GIT_DIR", "{repo}/.git"}}},
    {"WorkTree", {{"GIT_WORK_TREE", "{repo}"}}},
    {"IndexFile", {{"GIT_INDEX_FILE", "{repo}/.git/index"}}},
    {"ObjectDirectory", {{"GIT_OBJECT_DIRECTORY", "{repo}/.git/objects"}}},
    {"GitDirAndWorkTree", {{"GIT_DIR", "{repo}/.git"}, {"GIT_WORK_TREE", "{repo}"}}},
};

std::map<std::string, std::string> exported_env(const Exported& e, const fs::path& repo) {
  std::map<std::string, std::string> env;
  for (auto [k, v] : e.vars) {
    if (auto at = v.find("{repo}"); at != std::string::npos) v.replace(at, 6, repo.string());
    env[k] = v;
  }
  return env;
}

// ---- repo create and repo clone ----------------------------------------------------------

enum class Made { InitialFiles, InitialFilesCloned, Cloned, RepoClone };

struct MadeCase {
  const char* name;
  Made made;
};

void PrintTo(const MadeCase& c, std::ostream* os) { *os << c.name; }

class RepoUnderCallersGit : public OwnFolders, public ::testing::WithParamInterface<std::tuple<MadeCase, Exported>> {};

TEST_P(RepoUnderCallersGit, LeavesTheCallersRepositoryAsItWas) {
  const auto& [c, exported] = GetParam();
  const bool pushes = c.made == Made::InitialFiles || c.made == Made::InitialFilesCloned;
  // A push needs an empty repository; a clone shows its files.
  if (pushes) make_bare("grp/fresh");
  else make_bare("grp/fresh", {{"seed.txt", "seeded\n"}});
  if (c.made != Made::RepoClone) fake.on("POST", "/grp/-/repos", Reply{.body = "{}"});
  const std::string before = caller_state();

  auto env = exported_env(exported, repo.path());
  TempDir tmp;
  env["TMPDIR"] = tmp.str();
  std::vector<std::string> args = {"repo", "create", "fresh", "--group", "grp"};
  std::string err = "✓ 已创建仓库 grp/fresh\n";
  switch (c.made) {
    case Made::InitialFiles:
      args.push_back("--add-readme");
      err += "✓ 已推送初始文件：README.md\n";
      break;
    case Made::InitialFilesCloned:
      args.insert(args.end(), {"--add-readme", "--clone"});
      err += "✓ 已推送初始文件：README.md\n✓ 仓库已克隆到 ./fresh\n";
      break;
    case Made::Cloned:
      args.push_back("--clone");
      err += "✓ 仓库已克隆到 ./fresh\n";
      break;
    case Made::RepoClone:
      args = {"repo", "clone", "grp/fresh"};
      err = "✓ 仓库已克隆到 ./fresh\n";
      break;
  }
  auto r = cli(args, env);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  if (c.made != Made::RepoClone) EXPECT_EQ(r.err, err);
  else EXPECT_NE(r.err.find(err), std::string::npos) << r.err;

  EXPECT_EQ(caller_state(), before);
  if (pushes) {
    // The new repository got the README commit alone, none of the caller's history.
    EXPECT_EQ(in_bare("grp/fresh", {"rev-list", "--count", "main"}), "1\n");
    EXPECT_EQ(in_bare("grp/fresh", {"ls-tree", "--name-only", "main"}), "README.md\n");
    EXPECT_EQ(in_bare("grp/fresh", {"show", "main:README.md"}), "# fresh\n");
    EXPECT_EQ(in_bare("grp/fresh", {"for-each-ref", "--format=%(refname)"}), "refs/heads/main\n");
  }
  if (c.made != Made::InitialFiles) {
    // The clone is a repository of its own, with its own files checked out.
    const fs::path clone = repo.path() / "fresh";
    EXPECT_TRUE(fs::is_directory(clone / ".git"));
    auto files = run_program({git_bin(), "-C", clone.string(), "ls-files"}, base_env());
    EXPECT_EQ(files.out, pushes ? "README.md\n" : "seed.txt\n") << files.err;
    EXPECT_EQ(slurp(clone / (pushes ? "README.md" : "seed.txt")), pushes ? "# fresh\n" : "seeded\n");
  }
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// Every command with every export, but a clone under GIT_DIR alone: git
// clone itself never reads that variable.
std::vector<std::tuple<MadeCase, Exported>> made_rows() {
  const MadeCase made[] = {{"CreateWithReadme", Made::InitialFiles},
                           {"CreateWithReadmeAndClone", Made::InitialFilesCloned},
                           {"CreateAndClone", Made::Cloned},
                           {"RepoClone", Made::RepoClone}};
  std::vector<std::tuple<MadeCase, Exported>> rows;
  for (const auto& m : made)
    for (const auto& e : kExported)
      if (!((m.made == Made::Cloned || m.made == Made::RepoClone) && std::string(e.name) == "GitDir"))
        rows.emplace_back(m, e);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, RepoUnderCallersGit, ::testing::ValuesIn(made_rows()), [](const auto& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
});

// ---- script extensions -------------------------------------------------------------------

class ExtensionUnderCallersGit : public OwnFolders, public ::testing::WithParamInterface<Exported> {
 protected:
  std::map<std::string, std::string> ext_env() const {
    auto env = exported_env(GetParam(), repo.path());
    env["QUARN_EXTENSIONS_DIR"] = (home.path() / "ext").string();
    env["CI"] = "1";
    env["QUARN_NO_EXTENSION_NOTICE"] = "1";
    return env;
  }
  std::string short_head() { return in_bare("o/quarn-sc", {"rev-parse", "--short", "HEAD"}); }
  std::string manifest() const { return slurp(home.path() / "ext/quarn-sc/manifest.toml"); }
};

// The tag is the clone's own commit, and the upgrade tells the old clone's
// files (lib.sh) from what the extension kept by the clone's own index.
TEST_P(ExtensionUnderCallersGit, InstallsTagsAndUpgradesItsOwnClone) {
  make_bare("o/quarn-sc", {{"quarn-sc", "#!/bin/sh\n. \"$(dirname \"$0\")/lib.sh\"\n"}, {"lib.sh", "echo one\n"}});
  const std::string before = caller_state();
  auto r =
      cli({"--domain", "gitlocal.test", "ext", "install", "https://gitlocal.test/o/quarn-sc", "--script"}, ext_env());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string head = short_head();
  ASSERT_TRUE(head.ends_with('\n'));
  head.pop_back();
  EXPECT_NE(manifest().find("tag = \"git-" + head + "\"\n"), std::string::npos) << manifest();
  EXPECT_NE(r.out.find("  Tag: git-" + head + "\n"), std::string::npos) << r.out;
  home.write("ext/quarn-sc/kept.db", "the extension's data\n");

  // A new commit: the upgrade clones again and keeps what the extension kept.
  TempDir work;
  tool({"clone", "-q", bare("o/quarn-sc").string(), work.str()});
  work.write("lib.sh", "echo two\n");
  tool({"-C", work.str(), "commit", "-q", "-am", "two"});
  tool({"-C", work.str(), "push", "-q", "origin", "main"});
  auto up = cli({"--domain", "gitlocal.test", "ext", "upgrade", "sc"}, ext_env());
  ASSERT_EQ(up.exit_code, 0) << up.err;
  std::string next = short_head();
  next.pop_back();
  ASSERT_NE(next, head);
  EXPECT_NE(manifest().find("tag = \"git-" + next + "\"\n"), std::string::npos) << manifest();
  EXPECT_EQ(slurp(home.path() / "ext/quarn-sc/lib.sh"), "echo two\n");
  EXPECT_EQ(slurp(home.path() / "ext/quarn-sc/kept.db"), "the extension's data\n");
  EXPECT_FALSE(fs::exists(home.path() / "ext/.quarnctl-staging"));
  EXPECT_EQ(caller_state(), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, ExtensionUnderCallersGit, ::testing::ValuesIn(kExported),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a create's temporary folder ---------------------------------------------------------

struct Interrupt {
  const char* name;
  int sig;
  bool to_group;  // Ctrl-C reaches the whole foreground job; `kill` the process alone
};

void PrintTo(const Interrupt& i, std::ostream* os) { *os << i.name; }

class CreateInterrupted : public OwnFolders, public ::testing::WithParamInterface<Interrupt> {};

// The push hangs in the new repository's hook until the signal: the run
// ends by it, and what it left in the temporary folder goes at the next
// create; no other name there is touched.
TEST_P(CreateInterrupted, DuringThePushLeavesNothingALaterCreateKeeps) {
  const auto& in = GetParam();
  make_bare("grp/fresh");
  const fs::path mark = home.path() / "pushing";
  const fs::path fifo = home.path() / "never";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Waits, by opening a FIFO no one writes to, until the group is killed.
  auto hook = bares.write("grp/fresh.git/hooks/pre-receive",
                          "#!/bin/sh\n: > '" + mark.string() + "'\nread x < '" + fifo.string() + "'\nexit 1\n");
  fs::permissions(hook, fs::perms::owner_all);
  fake.on("POST", "/grp/-/repos", Reply{.body = "{}"});
  TempDir tmp;
  tmp.write("quarnctl-create-notes.txt", "the user's own\n");

  auto env = base_env();
  env.erase("QUARN_TEST_CREDENTIAL_BACKEND");
  env["QUARN_TOKEN"] = token;
  env["TMPDIR"] = tmp.str();
  if (const char* path = std::getenv("PATH")) env["PATH"] = path;
  const fs::path out = home.path() / ".out", err = home.path() / ".err";
  const int status = run_in_own_group(
      {quarn_bin(), "repo", "create", "fresh", "--group", "grp", "--add-readme"}, env, out, err,
      [&](pid_t pid) {
        ASSERT_TRUE(eventually([&] { return fs::exists(mark); })) << "the push never reached the hook";
        ::kill(in.to_group ? -pid : pid, in.sig);
      },
      repo.path());
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == in.sig) << status << "\n" << slurp(err);
  EXPECT_EQ(slurp(err), "✓ 已创建仓库 grp/fresh\n");

  fake.on("POST", "/grp/-/repos", Reply{.body = "{}"});
  make_bare("grp/other");
  auto later = cli({"repo", "create", "other", "--group", "grp", "--add-readme"}, {{"TMPDIR", tmp.str()}});
  ASSERT_EQ(later.exit_code, 0) << later.err;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp.path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"quarnctl-create-notes.txt"});
}

INSTANTIATE_TEST_SUITE_P(Rows, CreateInterrupted,
                         ::testing::Values(Interrupt{"CtrlC", SIGINT, true}, Interrupt{"Term", SIGTERM, false},
                                           Interrupt{"Hangup", SIGHUP, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarn::test
