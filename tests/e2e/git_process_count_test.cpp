// Which git processes a command starts: every run goes through a logging `git`
// wrapper placed first on PATH, and each case lists the exact invocations.
// The context's questions are answered from the repository's files; where
// the environment changes git's view (here a ceiling directory) they are
// asked of git, and those runs list the git road's invocations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cmd_fixture.h"

namespace quarn::test {
namespace {

// The repository check, which also tells the current branch.
const std::string kCheck = "rev-parse -q --is-inside-git-dir --abbrev-ref HEAD";
// Remote detection on a named branch, as the context runs it once per run:
// the branch's remote and the default-repository key are read in one call.
const std::vector<std::string> kDetect = {kCheck, "remote -v",
                                          "config -z --get-regexp ^(branch\\.main\\.remote|quarn\\.defaultrepo)$"};
const std::string kDefaultRepo = "config --get quarn.defaultRepo";

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

enum class Where { Committed, Unborn, NoRemote, Outside };
// Files: the reader answers. Git: GIT_CEILING_DIRECTORIES is set, which the
// reader leaves to git.
enum class Road { Git, Files };

struct Case {
  const char* name;
  Where where;
  std::vector<std::string> args;  // "{host}" stands for localhost:PORT
  std::vector<std::string> calls;
  std::string out_contains;  // a piece of stdout showing the command did its work
  // Outside a repository the scheme falls back to https, which the plain-HTTP
  // fake cannot answer: those runs fail at the request, after all git queries.
  bool succeeds = true;
  Road road = Road::Git;
  // A piece of stderr when it fails: by default the failed request.
  std::string err_contains = "api.localhost";
  // git commands run in the repository first; "{tools}" stands for the tools folder.
  std::vector<std::vector<std::string>> setup = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class GitProcessCount : public CmdFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    CmdFixture::SetUp();
    // The real git is found before PATH changes, so the wrapper cannot call itself.
    auto real = git_bin();
    ASSERT_TRUE(std::filesystem::path(real).is_absolute());
    log_ = (tools.path() / "git.log").string();
    auto script =
        tools.write("bin/git", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log_ + "'\nexec '" + real + "' \"$@\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    path_ = (tools.path() / "bin").string() + ":" + (path ? path : "/usr/local/bin:/usr/bin:/bin");

    // The answers every case may ask for; each case's command asks for some.
    fake.on("GET", "/user", Reply{.body = "{\"id\":\"7\",\"username\":\"me\"}"}).optional();
    fake.on("GET", "/user/gpg-keys", Reply{.body = "[{\"id\":\"7\",\"key_id\":\"ABCD\",\"name\":\"k\"}]"}).optional();
    fake.on("GET", "/g/r", Reply{.body = "{\"path\":\"g/r\",\"id\":\"1\"}"}).optional();
    fake.on("GET", "/g/r/-/git/head", Reply{.body = "{\"name\":\"main\"}"}).optional();
    fake.on("GET", "/o/x/-/git/head", Reply{.body = "{\"name\":\"dev\"}"}).optional();
    fake.on("GET", "/o/x", Reply{.body = "{\"path\":\"o/x\"}"}).optional();
    tools.write("included.gitconfig", "[quarn]\n\tdefaultRepo = o/x\n");
  }

  // Runs quarnctl with the wrapper on PATH; returns the logged invocations.
  std::vector<std::string> run_logged(const Case& c, CliResult& result) {
    std::string cwd = repo.str();
    if (c.where == Where::Committed)
      git({"-c", "user.name=t", "-c", "user.email=t@e", "commit", "-q", "--allow-empty", "-m", "init"});
    if (c.where == Where::NoRemote) git({"remote", "remove", "origin"});
    if (c.where == Where::Outside) cwd = outside.str();
    for (auto cmd : c.setup) {
      for (auto& a : cmd)
        if (auto at = a.find("{tools}"); at != std::string::npos) a.replace(at, 7, tools.str());
      git(cmd);
    }
    std::filesystem::remove(log_);

    std::vector<std::string> args;
    for (auto a : c.args) {
      if (auto at = a.find("{host}"); at != std::string::npos) a.replace(at, 6, host());
      args.push_back(a);
    }
    auto env = base_env();
    env["QUARN_TOKEN"] = token;
    env["PATH"] = path_;
    // Keeps git from finding a repository above the temporary folder, and
    // sends the context's questions to git.
    if (c.road == Road::Git) env["GIT_CEILING_DIRECTORIES"] = outside.path().parent_path().string();
    result = run_cli(std::move(args), env, {}, cwd);

    auto text = tools.read("git.log").value_or("");
    std::vector<std::string> calls;
    for (auto& line : split_lines(text)) calls.push_back(line);
    return calls;
  }

  static std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      auto nl = text.find('\n', start);
      if (nl == std::string::npos) nl = text.size();
      lines.push_back(text.substr(start, nl - start));
      start = nl + 1;
    }
    return lines;
  }

  TempDir tools;
  TempDir outside;
  std::string log_;
  std::string path_;
};

TEST_P(GitProcessCount, StartsExactlyTheNeededGitProcesses) {
  const Case& c = GetParam();
  CliResult r;
  auto calls = run_logged(c, r);
  if (c.succeeds) {
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(c.out_contains), std::string::npos) << r.out;
  } else {
    EXPECT_NE(r.exit_code, 0) << r.out;
    EXPECT_NE(r.err.find(c.err_contains), std::string::npos) << r.err;
  }
  EXPECT_EQ(calls, c.calls);
}

const std::vector<std::string> kNone;

INSTANTIATE_TEST_SUITE_P(
    Cases, GitProcessCount,
    ::testing::Values(
        // Commands that never ask for domain, repository or token.
        Case{"Help", Where::Committed, {"--help"}, kNone, "quarnctl"},
        Case{"Version", Where::Committed, {"--version"}, kNone, "1."},
        Case{"Completion", Where::Committed, {"completion", "-s", "bash"}, kNone, "quarnctl"},
        Case{"ConfigList", Where::Committed, {"config", "list"}, kNone, ""},
        Case{"AliasList", Where::Committed, {"alias", "list"}, kNone, ""},

        // The client needs the domain (remote host), the scheme (remote) and the
        // repository (the default-repository key detection read, then the remote).
        Case{"ClientInRepo", Where::Committed, {"gpg-key", "list"}, kDetect, "ABCD"},
        // --repo spares the key; the scheme still follows the remote.
        Case{"ClientWithRepo", Where::Committed, {"--repo", "g/r", "gpg-key", "list"}, kDetect, "ABCD"},
        // --domain and --repo together: the remote is still needed for the scheme.
        Case{"ClientWithDomainAndRepo",
             Where::Committed,
             {"--domain", "{host}", "--repo", "g/r", "gpg-key", "list"},
             kDetect,
             "ABCD"},
        // Detached or unborn head ("HEAD"): no branch remote key is asked.
        Case{"ClientUnbornBranch", Where::Unborn, {"gpg-key", "list"}, {kCheck, "remote -v", kDefaultRepo}, "ABCD"},

        // The web address needs domain, scheme and repository but no token.
        Case{"BrowseInRepo", Where::Committed, {"browse", "-n"}, kDetect, "/g/r\n"},
        Case{"BrowseWithDomainAndRepo",
             Where::Committed,
             {"--domain", "{host}", "--repo", "g/r", "browse", "-n"},
             kDetect,
             "/g/r\n"},

        // A file target asks for the repository three times (ref, contents
        // lookup, address): the key is read once; the current branch is the
        // browse command's own query, made because the repository is the remote's.
        Case{"BrowseFileInRepo",
             Where::Committed,
             {"browse", "-n", "README.md"},
             concat(kDetect, {"rev-parse --abbrev-ref HEAD"}),
             "/g/r/-/blob/main/README.md\n"},
        // Another repository than the remote's: no branch query, the default branch instead.
        Case{"BrowseFileOtherRepo",
             Where::Committed,
             {"--repo", "o/x", "browse", "-n", "README.md"},
             kDetect,
             "/o/x/-/blob/dev/README.md\n"},

        // The placeholder is filled from the client's repository.
        Case{"ApiRepoPlaceholder", Where::Committed, {"api", "/{repo}"}, kDetect, "g/r"},
        Case{"ApiWithRepo", Where::Committed, {"--repo", "g/r", "api", "/{repo}"}, kDetect, "g/r"},

        // The repository view also asks for the current branch and the sync
        // against the default branch itself, after its requests.
        Case{"InfoRepo",
             Where::Committed,
             {"info", "repo", "--json"},
             concat(kDetect, {"rev-parse --abbrev-ref HEAD", "rev-list --left-right --count origin/main...HEAD"}),
             "\"current_branch\""},

        // Outside a repository: one repository check (kept for the run), the
        // key still read from the user's configuration, nothing else.
        Case{"ClientOutside",
             Where::Outside,
             {"--domain", "{host}", "gpg-key", "list"},
             {kCheck, kDefaultRepo},
             "",
             false},
        Case{"ClientOutsideWithRepo",
             Where::Outside,
             {"--domain", "{host}", "--repo", "g/r", "gpg-key", "list"},
             {kCheck},
             "",
             false},
        Case{"ApiOutsideWithRepo",
             Where::Outside,
             {"--domain", "{host}", "--repo", "g/r", "api", "/{repo}"},
             {kCheck},
             "",
             false},

        // The same questions answered from the files: no git at all, only
        // the commands' own git work.
        Case{"ApiUserFromFiles", Where::Committed, {"api", "/user"}, kNone, "\"me\"", true, Road::Files},
        Case{"ApiRepoPlaceholderFromFiles", Where::Committed, {"api", "/{repo}"}, kNone, "g/r", true, Road::Files},
        Case{"ClientUnbornFromFiles", Where::Unborn, {"gpg-key", "list"}, kNone, "ABCD", true, Road::Files},
        Case{"BrowseFileFromFiles",
             Where::Committed,
             {"browse", "-n", "README.md"},
             kNone,
             "/g/r/-/blob/main/README.md\n",
             true,
             Road::Files},
        Case{"InfoRepoFromFiles",
             Where::Committed,
             {"info", "repo", "--json"},
             {"rev-list --left-right --count origin/main...HEAD"},
             "\"current_branch\"",
             true,
             Road::Files},
        Case{"ClientOutsideFromFiles",
             Where::Outside,
             {"--domain", "{host}", "gpg-key", "list"},
             kNone,
             "",
             false,
             Road::Files},

        // A repository without remotes: detection stops after `remote -v`, and
        // the repository check behind the error message is the one already made.
        Case{"BrowseWithoutRemoteFailsWithoutRepeatingChecks",
             Where::NoRemote,
             {"browse", "-n"},
             {kCheck, "remote -v", kDefaultRepo},
             "",
             false,
             Road::Git,
             "无法从当前 Git 仓库解析 QUARN 仓库路径"},
        // Outside a repository without --repo, the failing lookup repeats
        // neither the repository check nor the key lookup.
        Case{"BrowseOutsideWithoutRepoFailsAfterOneCheck",
             Where::Outside,
             {"browse", "-n"},
             {kCheck, kDefaultRepo},
             "",
             false,
             Road::Git,
             "当前目录不是 Git 仓库"},
        // An include is not followed by the files' reader: git answers, and
        // the repository it names comes from the included file.
        Case{"AnIncludeIsLeftToGitAndGetsGitsAnswer",
             Where::Committed,
             {"--json", "repo", "view"},
             kDetect,
             "\"o/x\"",
             true,
             Road::Files,
             "",
             {{"config", "include.path", "{tools}/included.gitconfig"}}},
        // The default-repository key that detection read names the
        // repository: it is not looked up a second time.
        Case{"TheKeyDetectionReadIsTheRepository",
             Where::Committed,
             {"--json", "repo", "view"},
             kDetect,
             "\"o/x\"",
             true,
             Road::Git,
             "",
             {{"config", "quarn.defaultRepo", "o/x"}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarn::test
