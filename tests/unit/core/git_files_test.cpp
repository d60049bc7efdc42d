// The repository reader against git itself: each case builds repositories
// and configuration files in a temporary folder, then every answer of the
// reader is compared with what `git` prints for the same question in the same
// folder and environment, or the reader must leave the case to git.
#include "core/git_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/run_cli.h"
#include "util/process.h"

using namespace quarn::core;
using quarn::test::CliResult;
using quarn::test::TempDir;

namespace {

namespace fs = std::filesystem;

std::string chomp(std::string s) {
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

  // git in a folder under the root; the case fails when git does.
  std::string git(std::vector<std::string> args, const std::string& where = "repo") const {
    auto r = run_git(std::move(args), where);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }
  CliResult run_git(std::vector<std::string> args, const std::string& where) const {
    args.insert(args.begin(), git_path());
    fs::create_directories(root_ / where);
    return quarn::test::run_program(std::move(args), git_env(), {}, path(where));
  }
  void init(const std::string& rel = "repo", const std::string& branch = "main") const {
    git({"init", "-q", "-b", branch, path(rel)}, ".");
  }
  void commit(const std::string& rel = "repo") const {
    git({"-c", "user.name=t", "-c", "user.email=t@e", "commit", "-q", "--allow-empty", "-m", "c"}, rel);
  }

  std::map<std::string, std::string> git_env() const {
    auto e = env_;
    if (!e.count("GIT_CONFIG_NOSYSTEM")) e["GIT_CONFIG_SYSTEM"] = path("etc/gitconfig");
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

  static std::string git_path() { return quarn::util::find_on_path("git").value_or("/usr/bin/git"); }

  std::string cwd = "repo";
  std::map<std::string, std::string> env_;

 private:
  TempDir tmp_;
  fs::path root_;
};

}  // namespace

namespace quarn::core {
void PrintTo(const GitRemoteEntry& r, std::ostream* os) { *os << r.name << " " << r.fetch_url.value_or("(none)"); }
}  // namespace quarn::core

namespace {

// `git remote -v` as (name, fetch URL) in its order; push lines add nothing.
// A partial clone's fetch line ends with its filter: "URL (fetch) [FILTER]".
std::vector<GitRemoteEntry> remotes_by_git(const std::string& out) {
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

struct Case {
  const char* name;
  std::function<void(Sandbox&)> setup;
  // Set: the reader must leave the case to git, for a reason naming this.
  const char* defers = nullptr;
  std::vector<std::string> keys = {};  // asked with `git config --get` besides the usual two
  bool needs_root = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class GitFilesAgainstGit : public ::testing::TestWithParam<Case> {};

TEST_P(GitFilesAgainstGit, AnswersAsGitDoesOrAsksGit) {
  const Case& c = GetParam();
  if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  Sandbox sb;
  c.setup(sb);
  auto facts = read_git_files(sb.input());
  if (c.defers) {
    ASSERT_FALSE(facts.has_value()) << "answered instead of asking git";
    EXPECT_THAT(facts.error(), ::testing::HasSubstr(c.defers));
    return;
  }
  ASSERT_TRUE(facts.has_value()) << facts.error();

  auto dir = sb.run_git({"rev-parse", "-q", "--git-dir"}, sb.cwd);
  EXPECT_EQ(facts->in_repo, dir.exit_code == 0 && !dir.out.empty()) << dir.err;
  auto head = chomp(sb.run_git({"rev-parse", "--abbrev-ref", "HEAD"}, sb.cwd).out);
  EXPECT_EQ(facts->head, head);

  std::vector<std::string> keys = {"quarn.defaultRepo", "branch." + head + ".remote"};
  keys.insert(keys.end(), c.keys.begin(), c.keys.end());
  for (const auto& key : keys) {
    auto r = sb.run_git({"config", "--get", key}, sb.cwd);
    std::optional<std::string> want;
    if (r.exit_code == 0) want = chomp(r.out);
    EXPECT_EQ(facts->config_get(key), want) << key;
  }
  if (facts->in_repo) EXPECT_EQ(facts->remotes, remotes_by_git(sb.run_git({"remote", "-v"}, sb.cwd).out));
  else EXPECT_TRUE(facts->remotes.empty());
}

const std::string kOrigin = "https://o.example/g/r.git";

// A repository on branch main with one commit and an origin.
void plain(Sandbox& sb) {
  sb.init();
  sb.commit();
  sb.git({"remote", "add", "origin", kOrigin});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GitFilesAgainstGit,
    ::testing::Values(
        Case{"Plain", plain},
        Case{"Subfolder",
             [](Sandbox& sb) {
               plain(sb);
               fs::create_directories(sb.path("repo/a/b"));
               sb.cwd = "repo/a/b";
             }},
        Case{"Worktree",
             [](Sandbox& sb) {
               plain(sb);
               sb.git({"worktree", "add", "-q", "-b", "feature", sb.path("wt")});
               sb.git({"config", "branch.feature.remote", "origin"});
               sb.cwd = "wt";
             }},
        Case{"Submodule",
             [](Sandbox& sb) {
               sb.init("lib");
               sb.commit("lib");
               plain(sb);
               sb.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", sb.path("lib"), "lib"});
               sb.cwd = "repo/lib";
             }},
        Case{"Bare",
             [](Sandbox& sb) {
               sb.git({"init", "-q", "--bare", "-b", "main", sb.path("bare.git")}, ".");
               sb.git({"remote", "add", "origin", kOrigin}, "bare.git");
               sb.cwd = "bare.git";
             }},
        Case{"InsideDotGit",
             [](Sandbox& sb) {
               plain(sb);
               sb.cwd = "repo/.git/refs/heads";
             }},
        Case{"Unborn",
             [](Sandbox& sb) {
               sb.init();
               sb.git({"remote", "add", "origin", kOrigin});
             }},
        Case{"Detached",
             [](Sandbox& sb) {
               plain(sb);
               sb.git({"checkout", "-q", "--detach"});
             }},
        Case{"BranchWithSlashesAndDots",
             [](Sandbox& sb) {
               plain(sb);
               sb.git({"checkout", "-q", "-b", "feature/x.y-1"});
               sb.git({"config", "branch.feature/x.y-1.remote", "origin"});
             }},
        // Sorted by name, each with its first URL; a remote with only a push
        // URL or only a refspec is listed without a fetch URL.
        Case{"SeveralRemotes",
             [](Sandbox& sb) {
               plain(sb);
               sb.git({"remote", "add", "zeta", "git@z.example:g/z.git"});
               sb.git({"remote", "add", "alpha", "https://a.example/g/a"});
               sb.git({"remote", "set-url", "--add", "alpha", "https://a2.example/g/a"});
               sb.git({"config", "remote.pushonly.pushurl", "https://p.example/g/p"});
               sb.git({"config", "remote.refsonly.fetch", "+refs/heads/*:refs/remotes/refsonly/*"});
               sb.git({"config", "branch.main.remote", "zeta"});
               sb.git({"config", "branch.other.remote", "alpha"});
             },
             nullptr,
             {"branch.other.remote", "remote.alpha.url"}},
        // The longest base wins; pushInsteadOf leaves fetch URLs alone; a
        // remote in the user's file counts as well.
        Case{"InsteadOf",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("home/.gitconfig",
                        "[url \"https://short.example/\"]\n\tinsteadOf = gh:\n"
                        "[url \"https://long.example/\"]\n\tinsteadOf = gh:team/\n\tinsteadOf = gx:\n"
                        "[url \"https://push.example/\"]\n\tpushInsteadOf = https://long.example/\n"
                        "[remote \"global\"]\n\turl = gx:from-home\n");
               sb.git({"remote", "add", "team", "gh:team/app.git"});
               sb.git({"remote", "add", "other", "gh:x/y"});
               sb.git({"remote", "add", "plainhttp", "https://long.example/z"});
             }},
        Case{"QuotedSubsections",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("repo/.git/config",
                        "[core]\n\trepositoryformatversion = 0\n"
                        "[remote \"q\\\"uo\\\\te\"]\n\turl = https://q.example/g/q\n"
                        "[remote \"with space\"]\n\turl = https://s.example/g/s\n"
                        "[branch \"main\"]\n\tremote = \"q\\\"uo\\\\te\"\n");
             },
             nullptr,
             {"remote.q\"uo\\te.url"}},
        // Section and key names in any case; the old dotted section form
        // lowers its subsection, the quoted form keeps it.
        Case{"UppercaseNames",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("repo/.git/config",
                        "[CORE]\n\tRepositoryFormatVersion = 0\n"
                        "[REMOTE \"Up\"]\n\tURL = https://u.example/g/up\n"
                        "[remote.Old]\n\turl = https://old.example/g/old\n"
                        "[Branch \"main\"]\n\tRemote = Up\n"
                        "[Quarn]\n\tDefaultRepo = up/repo\n");
             },
             nullptr,
             {"remote.Up.url", "remote.up.url", "remote.old.url", "QUARN.DEFAULTREPO"}},
        Case{"CommentsAndContinuations",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("repo/.git/config",
                        "# comment\n; another\n"
                        "[remote \"origin\"]   ; after a header\n"
                        "\turl = \"https://c.example/g/\\\n  r.git\" # after a value\n"
                        "[quarn] defaultRepo = \"  kept  # inside quotes \" ; gone\n"
                        "\tx = a\\tb\\\\c\\\"d   e\t\tf  \n"
                        "\tflag\n\tempty =\n"
                        "\ty = last\\\n");
             },
             nullptr,
             {"quarn.x", "quarn.y", "quarn.flag", "quarn.empty"}},
        Case{"CrlfAndByteOrderMark",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("repo/.git/config",
                        "\xef\xbb\xbf[core]\r\n\trepositoryformatversion = 0\r\n"
                        "[remote \"origin\"]\r\n\turl = https://crlf.example/g/\\\r\nr.git\r\n"
                        "[quarn]\r\n\tdefaultRepo = crlf/repo\r\n");
             }},
        Case{"LastValueWins",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("home/.gitconfig", "[quarn]\n\tdefaultRepo = home/one\n[branch \"main\"]\n\tremote = x\n");
               sb.git({"config", "--add", "quarn.defaultRepo", "repo/one"});
               sb.git({"config", "--add", "quarn.defaultRepo", "repo/two"});
             }},
        // With XDG_CONFIG_HOME unset the user's second file is
        // ~/.config/git/config, read before ~/.gitconfig.
        Case{"XdgUnset",
             [](Sandbox& sb) {
               sb.write("home/.config/git/config", "[quarn]\n\tdefaultRepo = xdg/one\n\tonlyxdg = yes\n");
               sb.write("home/.gitconfig", "[quarn]\n\tdefaultRepo = home/one\n");
               sb.cwd = "plain";
               fs::create_directories(sb.path("plain"));
             },
             nullptr,
             {"quarn.onlyxdg"}},
        Case{"XdgSet",
             [](Sandbox& sb) {
               sb.write("xdg/git/config", "[quarn]\n\tdefaultRepo = xdg/set\n");
               sb.write("home/.config/git/config", "[quarn]\n\tdefaultRepo = ignored\n");
               sb.env_["XDG_CONFIG_HOME"] = sb.path("xdg");
               plain(sb);
             }},
        Case{"SystemFile",
             [](Sandbox& sb) {
               sb.write("etc/gitconfig", "[quarn]\n\tdefaultRepo = system/one\n\tsys = 1\n");
               plain(sb);
             },
             nullptr,
             {"quarn.sys"}},
        Case{"NoSystemFile",
             [](Sandbox& sb) {
               sb.write("etc/gitconfig", "[quarn]\n\tdefaultRepo = system/one\n");
               sb.env_["GIT_CONFIG_NOSYSTEM"] = "true";
               plain(sb);
             }},
        // Settings git checks as it starts, with values it takes; a partial
        // clone's extension changes none of the answers.
        Case{"SettingsGitAccepts",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("home/.gitconfig",
                        "[core]\n\tabbrev = 12\n\tautocrlf = input\n\texcludesFile = ~/.gitignore\n"
                        "\tlogAllRefUpdates = always\n\tpager = less -R\n"
                        "[advice]\n\tdetachedHead = off\n[push]\n\tdefault = simple\n"
                        "[user]\n\tname = T\n\temail = t@e\n[alias]\n\tst = status\n"
                        "[filter \"lfs\"]\n\trequired\n\tclean = git-lfs clean -- %f\n");
               sb.git({"config", "core.repositoryformatversion", "1"});
               sb.git({"config", "extensions.partialClone", "origin"});
               sb.git({"config", "remote.origin.promisor", "true"});
               sb.git({"config", "remote.origin.partialclonefilter", "blob:none"});
             },
             nullptr,
             {"core.abbrev", "filter.lfs.required"}},
        Case{"OutsideAnyRepository",
             [](Sandbox& sb) {
               sb.write("home/.gitconfig", "[quarn]\n\tdefaultRepo = global/repo\n");
               fs::create_directories(sb.path("plain/sub"));
               sb.cwd = "plain/sub";
             }},
        // git prints heads/<name> when a tag has the branch's name.
        Case{"TagNamedLikeTheBranch",
             [](Sandbox& sb) {
               plain(sb);
               sb.git({"tag", "main"});
             }},
        Case{"PackedTagNamedLikeTheBranch",
             [](Sandbox& sb) {
               plain(sb);
               sb.git({"tag", "main"});
               sb.git({"pack-refs", "--all"});
             }},
        Case{"PackedBranch",
             [](Sandbox& sb) {
               plain(sb);
               sb.git({"checkout", "-q", "-b", "topic"});
               sb.git({"pack-refs", "--all"});
             }},

        // Left to git.
        Case{"Include",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("home/other", "[quarn]\n\tdefaultRepo = included/repo\n");
               sb.write("home/.gitconfig", "[include]\n\tpath = other\n");
             },
             "include"},
        Case{"IncludeIf",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("home/.gitconfig", "[includeIf \"gitdir:~/\"]\n\tpath = other\n");
             },
             "include"},
        Case{"GitDirSet",
             [](Sandbox& sb) {
               plain(sb);
               sb.env_["GIT_DIR"] = sb.path("repo/.git");
               sb.cwd = "plain";
               fs::create_directories(sb.path("plain"));
             },
             "GIT_DIR"},
        Case{"CeilingDirectories",
             [](Sandbox& sb) {
               plain(sb);
               sb.env_["GIT_CEILING_DIRECTORIES"] = sb.path("repo");
               sb.cwd = "repo/sub";
             },
             "GIT_CEILING_DIRECTORIES"},
        Case{"FormatVersionTwo",
             [](Sandbox& sb) {
               plain(sb);
               sb.git({"config", "core.repositoryformatversion", "2"});
             },
             "format version"},
        Case{"Extension",
             [](Sandbox& sb) {
               plain(sb);
               sb.git({"config", "core.repositoryformatversion", "1"});
               sb.git({"config", "extensions.worktreeConfig", "true"});
             },
             "extension"},
        Case{"BrokenLine",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("home/.gitconfig", "[quarn\n\tdefaultRepo = x\n");
             },
             "bad config line"},
        Case{"UnknownEscape",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("home/.gitconfig", "[quarn]\n\tdefaultRepo = a\\qb\n");
             },
             "bad config line"},
        // git refuses to start on these values; so must the reader.
        Case{"BadBooleanInCore",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("home/.gitconfig", "[core]\n\tfilemode = sometimes\n");
             },
             "core.filemode"},
        Case{"BranchRemoteWithoutValue",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("home/.gitconfig", "[branch \"main\"]\n\tremote\n");
             },
             "branch.main.remote"},
        Case{"AmbiguityWarningsOff",
             [](Sandbox& sb) {
               plain(sb);
               sb.git({"config", "core.warnAmbiguousRefs", "false"});
             },
             "core.warnambiguousrefs"},
        Case{"GitfileToNowhere",
             [](Sandbox& sb) {
               sb.write("broken/.git", "gitdir: " + sb.path("missing") + "\n");
               sb.cwd = "broken";
             },
             "gitfile"},
        Case{"BranchNamedLikeAFileOfTheGitDirectory",
             [](Sandbox& sb) {
               plain(sb);
               sb.git({"checkout", "-q", "-b", "config"});
             },
             "ref config"},
        Case{"OwnedByAnotherUser",
             [](Sandbox& sb) {
               plain(sb);
               for (const auto& e : fs::recursive_directory_iterator(sb.path("repo")))
                 EXPECT_EQ(::lchown(e.path().c_str(), 4242, 4242), 0);
               EXPECT_EQ(::lchown(sb.path("repo").c_str(), 4242, 4242), 0);
               // git refuses the repository: the answer that must stay.
               auto r = sb.run_git({"rev-parse", "-q", "--git-dir"}, "repo");
               EXPECT_NE(r.exit_code, 0);
               EXPECT_THAT(r.err, ::testing::HasSubstr("dubious ownership"));
             },
             "owned by another user",
             {},
             true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(GitFiles, SystemFileIsTheOneGitReads) {
  auto r = quarn::test::run_program({Sandbox::git_path(), "config", "--system", "--edit"}, {{"GIT_EDITOR", "echo"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(chomp(r.out), GitFilesInput{}.system_config);
}

// Keys as `git config --get` takes them: section and name in any case, the
// subsection as written; keys git refuses are unset.
TEST(GitFiles, ConfigKeysFoldCaseOutsideTheSubsection) {
  GitFileFacts f;
  f.config = {{"branch.Main.remote", "up"}, {"quarn.defaultrepo", "a"}, {"quarn.defaultrepo", std::nullopt}};
  EXPECT_EQ(f.config_get("BRANCH.Main.REMOTE"), "up");
  EXPECT_EQ(f.config_get("branch.main.remote"), std::nullopt);
  EXPECT_EQ(f.config_get("quarn.defaultRepo"), "");  // the last one, written without "="
  for (auto bad : {"quarn", ".x", "quarn.", "quarn.1x", "qu_arn.x"}) EXPECT_EQ(f.config_get(bad), std::nullopt) << bad;
}

}  // namespace
