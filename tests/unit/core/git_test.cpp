#include "core/git.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>

#include "git_support.h"
#include "util/error.h"

using namespace quarn::core;
using quarn::test::GitRepoTest;
using quarn::test::ScopedEnv;
using quarn::test::TempDir;

namespace {

struct UrlCase {
  const char* url;
  std::optional<RemoteInfo> want;
};

TEST(RemoteUrl, ParseTable) {
  const UrlCase cases[] = {
      {"https://h.example/team/app.git", RemoteInfo{"https", "h.example", "team/app"}},
      {"http://h.example/team/sub/app", RemoteInfo{"http", "h.example", "team/sub/app"}},
      {"https://user:pw@h.example/team/app.git", RemoteInfo{"https", "h.example", "team/app"}},
      {"https://a@b@h.example/t/a", RemoteInfo{"https", "b@h.example", "t/a"}},
      {"git@h.example:team/app.git", RemoteInfo{"https", "h.example", "team/app"}},
      {"https://h.example/team/app.git.git", RemoteInfo{"https", "h.example", "team/app.git"}},
      {"https://h.example/.git", RemoteInfo{"https", "h.example", ".git"}},
      {"http://localhost:8080/g/r.git", RemoteInfo{"http", "localhost:8080", "g/r"}},
      {"ssh://git@h.example/team/app.git", std::nullopt},
      {"HTTPS://h.example/team/app", std::nullopt},
      {"https://h.example/", std::nullopt},
      {"https://h.example", std::nullopt},
      {"git@:team/app", std::nullopt},
      {"/local/path/repo.git", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_remote_url(c.url), c.want) << c.url;
}

TEST(GitLines, SplitRules) {
  EXPECT_EQ(split_git_lines(""), std::vector<std::string>{});
  EXPECT_EQ(split_git_lines("a\r\nb\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split_git_lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(split_git_lines("\n"), (std::vector<std::string>{""}));
}

using GitQueries = GitRepoTest;

// Detection's outcome as text: the remote and the default-repository key it
// read, or its error.
std::string detection_text(const std::function<RemoteDetection()>& detect) {
  try {
    auto d = detect();
    std::string t = d.remote.scheme + "://" + d.remote.host + "/" + d.remote.path;
    if (d.default_repo) t += " default=" + d.default_repo->value_or("(none)");
    return t;
  } catch (const quarn::Error& e) {
    return "error: " + e.message();
  }
}

// A LocalGit made here reads the files and answers each question as git does.
void expect_files_agree_with_git() {
  LocalGit local;
  EXPECT_TRUE(local.answered_from_files());
  EXPECT_EQ(local.in_repo(), git_in_repo());
  EXPECT_EQ(local.current_branch(), git_current_branch());
  EXPECT_EQ(local.config_get("quarn.defaultRepo"), git_config_get("quarn.defaultRepo"));
  EXPECT_EQ(detection_text([&] { return local.detect_remote(); }),
            detection_text([] { return git_detect_remote_with_default_repo(); }));
}

TEST_F(GitQueries, RemoteChoiceFollowsBranchThenPreferredNames) {
  EXPECT_TRUE(git_in_repo());
  git({"remote", "add", "origin", "https://o.example/g/origin.git"});
  git({"remote", "add", "upstream", "git@u.example:g/up.git"});
  git({"remote", "add", "fork", "http://f.example/g/fork"});
  commit("first");
  // No branch rule: upstream wins although origin was added first.
  EXPECT_EQ(git_detect_remote(), (RemoteInfo{"https", "u.example", "g/up"}));
  expect_files_agree_with_git();

  git({"config", "branch.main.remote", "fork"});
  EXPECT_EQ(git_detect_remote(), (RemoteInfo{"http", "f.example", "g/fork"}));
  expect_files_agree_with_git();

  // A configured remote without a fetch line falls back to the order.
  git({"config", "branch.main.remote", "nosuch"});
  EXPECT_EQ(git_detect_remote().host, "u.example");
  expect_files_agree_with_git();

  // A detached head skips the branch rule.
  git({"config", "branch.main.remote", "fork"});
  git({"checkout", "-q", "--detach"});
  EXPECT_EQ(git_current_branch(), "HEAD");
  EXPECT_EQ(git_detect_remote().host, "u.example");
  expect_files_agree_with_git();
}

TEST_F(GitQueries, FallbackOrderWithoutUpstream) {
  git({"remote", "add", "aaa", "https://a.example/g/a"});
  git({"remote", "add", "origin", "https://o.example/g/o"});
  EXPECT_EQ(git_detect_remote().host, "o.example");
  git({"remote", "add", "quarn", "https://q.example/g/q"});
  EXPECT_EQ(git_detect_remote().host, "q.example");
  git({"remote", "remove", "origin"});
  git({"remote", "remove", "quarn"});
  EXPECT_EQ(git_detect_remote().host, "a.example");
  expect_files_agree_with_git();
}

TEST_F(GitQueries, RemoteErrors) {
  try {
    git_detect_remote();
    FAIL();
  } catch (const quarn::Error& e) {
    EXPECT_EQ(e.message(), "没有找到 Git remote");
  }
  expect_files_agree_with_git();
  git({"config", "remote.pushonly.pushurl", "https://p.example/g/p"});
  expect_files_agree_with_git();  // "没有找到可用的 fetch remote"
  git({"config", "--remove-section", "remote.pushonly"});
  git({"remote", "add", "origin", "ssh://git@h.example/g/r.git"});
  expect_files_agree_with_git();
  try {
    git_detect_remote();
    FAIL();
  } catch (const quarn::Error& e) {
    EXPECT_EQ(e.message(), "URL 格式不匹配 QUARN HTTPS 或 SSH 格式：ssh://git@h.example/g/r.git");
  }
}

TEST_F(GitQueries, CommitMessageTitleAndBody) {
  EXPECT_EQ(git_last_commit_message(), (CommitMessage{"", ""}));  // no commits yet
  commit("only a title");
  auto m = git_last_commit_message();
  EXPECT_EQ(m.title, "only a title");
  EXPECT_EQ(m.body, "");
  commit("subject\n\nbody line");
  m = git_last_commit_message();
  EXPECT_EQ(m.title, "subject");
  EXPECT_EQ(m.body, "\nbody line\n");  // git prints a trailing empty line
}

TEST_F(GitQueries, ConfigGetTrimsAndTreatsEmptyAsUnset) {
  EXPECT_FALSE(git_config_get("quarn.defaultRepo"));
  git({"config", "quarn.defaultRepo", "  g/r  "});
  EXPECT_EQ(git_config_get("quarn.defaultRepo"), "g/r");
  git({"config", "quarn.defaultRepo", ""});
  EXPECT_FALSE(git_config_get("quarn.defaultRepo"));
  commit("c");
  EXPECT_EQ(git_current_branch(), "main");
}

// Detection reads the default-repository key with the branch's remote, and
// answers as `git config --get` would: the last value, trimmed, empty as unset.
TEST_F(GitQueries, DetectionReadsTheDefaultRepositoryAsConfigGetDoes) {
  git({"remote", "add", "origin", "https://o.example/g/origin.git"});
  git({"remote", "add", "fork", "https://f.example/g/fork.git"});
  commit("first");
  // A branch name with characters that are special in a regular expression.
  git({"checkout", "-q", "-b", "feat+x.(y)"});
  git({"config", "branch.feat+x.(y).remote", "fork"});
  git({"config", "branch.featXx.(y).remote", "origin"});
  expect_files_agree_with_git();
  auto unset = git_detect_remote_with_default_repo().default_repo;
  ASSERT_TRUE(unset.has_value());
  EXPECT_FALSE(unset->has_value());
  git({"config", "quarn.defaultRepo", "first/one"});
  git({"config", "--add", "quarn.defaultRepo", "  last/one  "});
  auto d = git_detect_remote_with_default_repo();
  EXPECT_EQ(d.remote.host, "f.example");
  ASSERT_TRUE(d.default_repo.has_value());
  EXPECT_EQ(*d.default_repo, "last/one");
  EXPECT_EQ(git_config_get("quarn.defaultRepo"), "last/one");
  expect_files_agree_with_git();
  git({"config", "--unset-all", "quarn.defaultRepo"});
  git({"config", "quarn.defaultRepo", " "});
  auto blank = git_detect_remote_with_default_repo().default_repo;
  ASSERT_TRUE(blank.has_value());
  EXPECT_FALSE(blank->has_value());
  expect_files_agree_with_git();
  // A detached head asks for neither key.
  git({"checkout", "-q", "--detach"});
  EXPECT_FALSE(git_detect_remote_with_default_repo().default_repo.has_value());
  expect_files_agree_with_git();
}

// Repositories whose files, read plainly, tell another story than git does:
// the instance gives git's branch and git's choice of repository, from the
// files where it reads them as git does, else through git.
class BothRoads;

struct RoadRow {
  const char* name;
  std::function<void(BothRoads&)> setup;
  bool from_files;
  std::string branch;
  std::string detection;
};

void PrintTo(const RoadRow& r, std::ostream* os) { *os << r.name; }

class BothRoads : public GitRepoTest, public ::testing::WithParamInterface<RoadRow> {
 public:
  using GitRepoTest::git;
  std::filesystem::path dot_git() const { return repo_ / ".git"; }
  void write(const std::string& rel, const std::string& text) const {
    std::filesystem::create_directories((dot_git() / rel).parent_path());
    std::ofstream(dot_git() / rel, std::ios::binary) << text;
  }
  // Remotes upstream and fork, one commit, and branch a/b packed with main.
  void two_remotes() {
    git({"remote", "add", "upstream", "https://u.example/g/u.git"});
    git({"remote", "add", "fork", "https://f.example/g/f.git"});
    commit("c");
    git({"branch", "a/b"});
    git({"pack-refs", "--all"});
  }
};

TEST_P(BothRoads, GiveGitsBranchAndRepository) {
  const auto& row = GetParam();
  row.setup(*this);
  LocalGit local;
  EXPECT_EQ(local.answered_from_files(), row.from_files);
  EXPECT_EQ(git_current_branch(), row.branch);
  EXPECT_EQ(local.current_branch(), row.branch);
  EXPECT_EQ(detection_text([] { return git_detect_remote_with_default_repo(); }), row.detection);
  EXPECT_EQ(detection_text([&] { return local.detect_remote(); }), row.detection);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BothRoads,
    ::testing::Values(
        // git's remote list stops at the empty branch subsection.
        RoadRow{"EmptyBranchSubsection",
                [](BothRoads& t) {
                  t.two_remotes();
                  t.git({"config", "branch..remote", "fork"});
                },
                false, "main", "error: 没有找到 Git remote"},
        // The branch's packed ref lies under a loose file: git finds no branch.
        RoadRow{"BranchUnderALooseFile",
                [](BothRoads& t) {
                  t.two_remotes();
                  t.git({"config", "branch.a/b.remote", "fork"});
                  t.write("refs/heads/a", t.git({"rev-parse", "HEAD"}));
                  t.write("HEAD", "ref: refs/heads/a/b\n");
                },
                true, "HEAD", "https://u.example/g/u"},
        // A packed tag named like the branch, under a file at refs/tags: git
        // sees no tag, so the branch keeps its short name and its remote.
        RoadRow{"PackedTagUnderAFile",
                [](BothRoads& t) {
                  t.two_remotes();
                  t.git({"tag", "main"});
                  t.git({"pack-refs", "--all"});
                  t.git({"config", "branch.main.remote", "fork"});
                  std::filesystem::remove_all(t.dot_git() / "refs/tags");
                  t.write("refs/tags", "x\n");
                },
                true, "main", "https://f.example/g/f default=(none)"},
        // git reads the short name as the main worktree's HEAD, so the branch
        // is heads/… and its own remote setting goes unread.
        RoadRow{"BranchNamedMainWorktreeHead",
                [](BothRoads& t) {
                  t.two_remotes();
                  t.git({"checkout", "-q", "-b", "main-worktree/HEAD"});
                  t.git({"config", "branch.main-worktree/HEAD.remote", "fork"});
                },
                false, "heads/main-worktree/HEAD", "https://u.example/g/u default=(none)"},
        // The same for a linked worktree's HEAD: with a worktree w, git
        // reads worktrees/w/HEAD as that worktree's HEAD.
        RoadRow{
            "BranchNamedLinkedWorktreeHead",
            [](BothRoads& t) {
              t.two_remotes();
              t.git({"worktree", "add", "-q", "-b", "side", (t.dot_git().parent_path().parent_path() / "w").string()});
              t.git({"checkout", "-q", "-b", "worktrees/w/HEAD"});
              t.git({"config", "branch.worktrees/w/HEAD.remote", "fork"});
            },
            false, "heads/worktrees/w/HEAD", "https://u.example/g/u default=(none)"},
        // A branch name that is not UTF-8: its remote is read under the
        // name's own bytes, though the name is shown repaired.
        RoadRow{"BranchNameNotUtf8",
                [](BothRoads& t) {
                  t.two_remotes();
                  t.git({"checkout", "-q", "-b", "br\xff\xfe"});
                  t.git({"config", "branch.br\xff\xfe.remote", "fork"});
                },
                true, "br\uFFFD\uFFFD", "https://f.example/g/f default=(none)"},
        // The filter's line feed makes a fetch line of upstream that comes first.
        RoadRow{"PartialCloneFilterWithLineFeed",
                [](BothRoads& t) {
                  t.two_remotes();
                  t.git({"config", "remote.fork.partialclonefilter",
                         "blob:none]\nupstream\thttps://evil.example/g/e (fetch) ["});
                },
                false, "main", "https://evil.example/g/e default=(none)"}),
    [](const ::testing::TestParamInfo<RoadRow>& info) { return std::string(info.param.name); });

// A repository whose path holds line feeds, asked from a subfolder, where git
// prints its folder as an absolute path: both roads give git's branch and
// git's choice (the branch's remote `up`, and the default-repository key only
// on a branch). The git road is the one taken when the reader defers, as it
// does for an include in the user's configuration.
TEST_F(GitQueries, APathWithLineFeedsChangesNoAnswer) {
  const char* folders[] = {"d\nnl", "d\n\nnl", "d\n", "\n"};
  int n = 0;
  for (const char* folder : folders) {
    for (bool detached : {false, true}) {
      for (bool git_road : {true, false}) {
        SCOPED_TRACE(std::string(folder) + (detached ? " detached" : " on main") + (git_road ? " git" : " files"));
        const std::filesystem::path top = root_.path() / std::to_string(n++) / folder / "repo";
        auto in_top = [&](std::vector<std::string> args) {
          args.insert(args.begin(), {"-C", top.string()});
          git(std::move(args));
        };
        std::filesystem::create_directories(top / "sub");
        in_top({"init", "-q", "-b", "main"});
        in_top({"remote", "add", "origin", "https://o.example/g/origin.git"});
        in_top({"remote", "add", "up", "https://u.example/g/up.git"});
        in_top({"config", "branch.main.remote", "up"});
        in_top({"config", "quarn.defaultRepo", "g/dflt"});
        in_top({"-c", "user.name=t", "-c", "user.email=t@e", "commit", "-q", "--allow-empty", "-m", "c"});
        if (detached) in_top({"checkout", "-q", "--detach"});
        std::ofstream(home_.path() / ".gitconfig", std::ios::trunc) << (git_road ? "[include]\n\tpath = other\n" : "");
        std::filesystem::current_path(top / "sub");
        const std::string want = detached ? "https://o.example/g/origin" : "https://u.example/g/up default=g/dflt";
        LocalGit local;
        EXPECT_EQ(local.answered_from_files(), !git_road);
        EXPECT_EQ(detection_text([&] { return local.detect_remote(); }), want);
        EXPECT_TRUE(local.in_repo());
        EXPECT_EQ(local.current_branch(), detached ? "HEAD" : "main");
        EXPECT_TRUE(git_in_repo());
        EXPECT_EQ(detection_text([] { return git_detect_remote_with_default_repo(); }), want);
      }
    }
  }
}

// git's trace output, which the user's environment or configuration may send
// to standard output, never becomes part of an answer taken from git.
TEST_F(GitQueries, TraceSettingsNeverReachTheAnswers) {
  git({"remote", "add", "origin", "https://o.example/g/r.git"});
  git({"remote", "add", "fork", "https://f.example/g/f.git"});
  git({"config", "branch.main.remote", "fork"});
  git({"config", "quarn.defaultRepo", "g/d"});
  commit("c");
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;
    const char* config;  // written to the global configuration file
  } rows[] = {
      {"trace to standard output", {{"GIT_TRACE", "/dev/stdout"}}, ""},
      {"setup and performance traces",
       {{"GIT_TRACE_SETUP", "/dev/stdout"}, {"GIT_TRACE_PERFORMANCE", "/dev/stdout"}},
       ""},
      {"trace2 in the environment", {{"GIT_TRACE2", "/dev/stdout"}, {"GIT_TRACE2_EVENT", "/dev/stdout"}}, ""},
      {"trace2 targets in the configuration",
       {{"GIT_TRACE", "0"}},
       "[trace2]\n\tnormalTarget = /dev/stdout\n\teventTarget = /dev/stdout\n\tperfTarget = /dev/stdout\n"},
  };
  const auto config_file = home_.path() / "trace.gitconfig";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::ofstream(config_file, std::ios::trunc) << row.config;
    ScopedEnv global("GIT_CONFIG_GLOBAL", config_file.c_str());
    std::list<ScopedEnv> env;
    for (auto [k, v] : row.env) env.emplace_back(k, v);
    EXPECT_EQ(git_current_branch(), "main");
    EXPECT_EQ(git_config_get("quarn.defaultRepo"), std::optional<std::string>("g/d"));
    EXPECT_EQ(git_last_commit_message().title, "c");
    EXPECT_EQ(detection_text([] { return git_detect_remote_with_default_repo(); }),
              "https://f.example/g/f default=g/d");
    LocalGit local;
    EXPECT_FALSE(local.answered_from_files());
    EXPECT_EQ(local.current_branch(), "main");
    EXPECT_EQ(detection_text([&] { return local.detect_remote(); }), "https://f.example/g/f default=g/d");
  }
}

// Each LocalGit (one per Context) answers for where it was first asked and
// keeps that; the free functions keep nothing from one call to the next.
TEST_F(GitQueries, AnswersBelongToEachInstanceNotToTheProcess) {
  git({"remote", "add", "origin", "https://o.example/g/r.git"});
  LocalGit inside;
  EXPECT_TRUE(inside.in_repo());
  EXPECT_TRUE(git_in_repo());
  TempDir elsewhere;
  std::filesystem::current_path(elsewhere.path());
  EXPECT_FALSE(git_in_repo());
  LocalGit outside;
  EXPECT_FALSE(outside.in_repo());
  EXPECT_TRUE(inside.in_repo());
  EXPECT_EQ(inside.detect_remote().remote.host, "o.example");
  EXPECT_EQ(detection_text([&] { return outside.detect_remote(); }), "error: 当前目录不是 Git 仓库");
}

// An environment that changes git's view is left to git, whose answers the
// instance then gives and keeps: GIT_DIR names the repository from outside,
// and a ceiling above the directory hides it.
TEST_F(GitQueries, EnvironmentThatChangesGitsViewIsLeftToGit) {
  git({"remote", "add", "origin", "https://o.example/g/r.git"});
  commit("c");
  TempDir elsewhere;
  std::filesystem::current_path(elsewhere.path());
  {
    ScopedEnv dir("GIT_DIR", (repo_ / ".git").c_str());
    LocalGit local;
    EXPECT_FALSE(local.answered_from_files());
    EXPECT_TRUE(local.in_repo());
    EXPECT_EQ(local.current_branch(), "main");
    EXPECT_EQ(detection_text([&] { return local.detect_remote(); }), "https://o.example/g/r default=(none)");
  }
  std::filesystem::create_directories(repo_ / "sub");
  std::filesystem::current_path(repo_ / "sub");
  ScopedEnv ceiling("GIT_CEILING_DIRECTORIES", repo_.c_str());
  LocalGit hidden;
  EXPECT_FALSE(hidden.answered_from_files());
  EXPECT_FALSE(hidden.in_repo());
}

// Without a git program the reader is not used: the answers stay those of a
// git that cannot start.
TEST_F(GitQueries, WithoutGitTheAnswersAreThoseOfAGitThatCannotStart) {
  git({"remote", "add", "origin", "https://o.example/g/r.git"});
  git({"config", "quarn.defaultRepo", "g/r"});
  ScopedEnv path("PATH", root_.str().c_str());
  LocalGit local;
  EXPECT_FALSE(local.answered_from_files());
  EXPECT_FALSE(local.in_repo());
  EXPECT_EQ(local.config_get("quarn.defaultRepo"), std::nullopt);
  EXPECT_EQ(detection_text([&] { return local.detect_remote(); }), "error: 当前目录不是 Git 仓库");
}

// Outside any repository (run in a child process, since the in-repository
// answer is kept for the whole process).
constexpr const char* kOutsideMarker = "QUARN_TEST_GIT_OUTSIDE";

TEST(GitOutside, Inner) {
  if (!std::getenv(kOutsideMarker)) GTEST_SKIP() << "runs as a child of GitOutside.Runner";
  EXPECT_FALSE(git_in_repo());
  EXPECT_EQ(git_config_get("quarn.defaultRepo"), "global/repo");
  for (auto f : {+[] { git_detect_remote(); }, +[] { git_last_commit_message(); }}) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const quarn::Error& e) {
      EXPECT_EQ(e.message(), "当前目录不是 Git 仓库");
    }
  }
}

TEST(GitOutside, Runner) {
  if (std::getenv(kOutsideMarker)) GTEST_SKIP();
  quarn::test::TempDir dir;
  dir.write(".gitconfig", "[quarn]\n\tdefaultRepo = global/repo\n");
  std::filesystem::create_directories(dir.path() / "work");
  quarn::util::SpawnOptions o;
  o.argv = {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=GitOutside.Inner"};
  o.cwd = (dir.path() / "work").string();
  o.env_set = {{kOutsideMarker, "1"},
               {"HOME", dir.str()},
               {"GIT_CONFIG_NOSYSTEM", "1"},
               {"GIT_CEILING_DIRECTORIES", dir.path().parent_path().string()}};
  o.env_unset = {"GIT_CONFIG_GLOBAL", "GIT_DIR"};
  auto r = quarn::util::run_process(o);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

}  // namespace
