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
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "git_sandbox.h"
#include "support/run_cli.h"
#include "util/process.h"

using namespace quarn::core;
using namespace quarn::test::git;
using quarn::test::CliResult;
using quarn::test::TempDir;

namespace {

// What the machine's git does with a case the reader leaves to it, run
// where the case runs: why the reader may not answer in its place.
struct GitDoes {
  std::vector<std::string> args;
  int exit = 128;
  std::string err_has = {};
  std::optional<std::string> out = std::nullopt;  // its whole standard output
};

struct Case {
  const char* name;
  std::function<void(Sandbox&)> setup;
  // Set: the reader must leave the case to git, for a reason naming this.
  const char* defers = nullptr;
  std::vector<std::string> keys = {};  // asked with `git config --get` besides the usual two
  bool needs_root = false;
  std::vector<GitDoes> git = {};
  std::optional<unsigned> reader_euid = std::nullopt;  // the user the reader runs as, when not this one
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class GitFilesAgainstGit : public ::testing::TestWithParam<Case> {};

TEST_P(GitFilesAgainstGit, AnswersAsGitDoesOrAsksGit) {
  const Case& c = GetParam();
  if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  Sandbox sb;
  c.setup(sb);
  auto in = sb.input();
  if (c.reader_euid) in.euid = *c.reader_euid;
  auto facts = read_git_files(in);
  for (const auto& g : c.git) {
    auto r = sb.run_git(g.args, sb.cwd);
    EXPECT_EQ(r.exit_code, g.exit) << "git " << ::testing::PrintToString(g.args) << ": " << r.err;
    EXPECT_THAT(r.err, ::testing::HasSubstr(g.err_has));
    if (g.out) EXPECT_EQ(r.out, *g.out);
  }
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

const std::vector<std::string> kHead = {"rev-parse", "--abbrev-ref", "HEAD"};
const std::vector<std::string> kRemotes = {"remote", "-v"};

// The plain repository with text added to one of its files, which git
// refuses when it runs the command.
Case refused(const char* name, std::string file, std::string text, const char* defers,
             const std::vector<std::string>& command, std::string err_has) {
  return Case{.name = name,
              .setup =
                  [file, text](Sandbox& sb) {
                    plain(sb);
                    sb.append(file, text);
                  },
              .defers = defers,
              .git = {{command, 128, std::move(err_has)}}};
}

// The plain repository with its refs packed, then packed-refs replaced by
// lines in which "@" stands for the commit.
void packed_refs(Sandbox& sb, const std::string& lines) {
  plain(sb);
  sb.git({"pack-refs", "--all"});
  auto id = chomp(sb.git({"rev-parse", "HEAD"}));
  std::string text;
  for (char c : lines) text += c == '@' ? id : std::string(1, c);
  sb.write("repo/.git/packed-refs", text);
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
        // Of equal insteadOf texts the first base read wins; an empty one
        // starts every URL.
        Case{"InsteadOfTiesAndEmpty",
             [](Sandbox& sb) {
               plain(sb);
               sb.append("repo/.git/config",
                         "[url \"https://second.example/\"]\n\tinsteadOf = gh:\n"
                         "[url \"https://first.example/\"]\n\tinsteadOf = gh:\n\tinsteadOf =\n"
                         "[url \"https://second.example/\"]\n\tinsteadOf = gx:\n"
                         "[remote \"a\"]\n\turl = gh:x\n[remote \"c\"]\n\turl = gx:z\n");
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
        // The prompt's and LFS's variables leave the repository's files as
        // they are: the reader still answers.
        Case{"PromptVariable",
             [](Sandbox& sb) {
               plain(sb);
               sb.env_["GIT_PS1_SHOWDIRTYSTATE"] = "1";
             }},
        Case{"LfsVariable",
             [](Sandbox& sb) {
               plain(sb);
               sb.env_["GIT_LFS_SKIP_SMUDGE"] = "1";
             }},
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
                        "\tattributesFile = /srv/attributes\n"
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

        // Numbers as C's strtoimax reads them in base 0, with git's units;
        // the words git takes as it starts, and the others it ignores.
        Case{"NumbersAndWordsGitAccepts",
             [](Sandbox& sb) {
               plain(sb);
               sb.append("repo/.git/config",
                         "[core]\n\trepositoryformatversion = 0x1\n\tfilemode = 010\n\tuntrackedCache = keep\n"
                         "\twhitespace = tab-in-indent,-indent-with-non-tab\n\tworktree = ..\n"
                         "[extensions]\n\tobjectFormat = sha1\n[feature]\n\tmanyFiles = 1k\n"
                         "[index]\n\tversion = 99\n[fetch]\n\tnegotiationAlgorithm = Skipping\n"
                         "[remote \"origin\"]\n\tpush = refs/heads/*\n\tprune = 0x0\n");
               // Eight: true, so the system file stays unread.
               sb.env_["GIT_CONFIG_NOSYSTEM"] = "010";
               sb.write("etc/gitconfig", "[quarn]\n\tdefaultRepo = system/one\n");
             }},
        // An empty XDG_CONFIG_HOME counts as unset.
        Case{"XdgEmpty",
             [](Sandbox& sb) {
               sb.write("home/.config/git/config", "[quarn]\n\tdefaultRepo = xdg/empty\n");
               sb.env_["XDG_CONFIG_HOME"] = "";
               plain(sb);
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
             true},
        // git checks the work tree as well as the git directory, and first.
        Case{.name = "WorkTreeOfAnotherUser",
             .setup = plain,
             .defers = "work tree owned by another user",
             .reader_euid = ::geteuid() + 1},
        // Remotes in the files of git's old layouts, which git reads by name.
        Case{.name = "RemotesFolder",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.write("repo/.git/remotes/up", "URL: https://r.example/g/up\n");
                 },
             .defers = "remotes kept outside the configuration"},
        Case{.name = "BranchesFolder",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.write("repo/.git/branches/br", "https://b.example/g/br\n");
                 },
             .defers = "remotes kept outside the configuration"},

        // Numbers git refuses: "08" and "018" are octal with a digit past 7.
        refused("FileModeEight", "repo/.git/config", "[core]\n\tfilemode = 08\n", "core.filemode", kHead,
                "bad boolean config value '08' for 'core.filemode'"),
        refused("BareEight", "repo/.git/config", "[core]\n\tbare = 08\n", "core.bare", kHead,
                "bad boolean config value '08' for 'core.bare'"),
        refused("DetachedHeadAdviceEight", "repo/.git/config", "[advice]\n\tdetachedHead = 08\n",
                "advice.detachedhead", kHead, "bad boolean config value '08' for 'advice.detachedhead'"),
        refused("QuotePathEighteenAtHome", "home/.gitconfig", "[core]\n\tquotePath = 018\n", "core.quotepath", kHead,
                "bad boolean config value '018' for 'core.quotepath'"),
        refused("RemotePruneEight", "repo/.git/config", "[remote \"origin\"]\n\tprune = 08\n", "remote.origin.prune",
                kRemotes, "bad boolean config value '08' for 'remote.origin.prune'"),
        Case{.name = "NoSystemFileEight",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.env_["GIT_CONFIG_NOSYSTEM"] = "08";
                 },
             .defers = "GIT_CONFIG_NOSYSTEM",
             .git = {{kHead, 128, "bad boolean config value '08' for 'GIT_CONFIG_NOSYSTEM'"}}},

        // Keys git reads as it starts, with values it refuses.
        refused("ManyFilesMaybe", "repo/.git/config", "[feature]\n\tmanyFiles = maybe\n", "feature.manyfiles", kHead,
                "bad boolean config value 'maybe' for 'feature.manyfiles'"),
        refused("UntrackedCacheWithoutValue", "repo/.git/config", "[core]\n\tuntrackedCache\n", "core.untrackedcache",
                kHead, "missing value for 'core.untrackedcache'"),
        refused("WhitespaceRulesThatClash", "repo/.git/config",
                "[core]\n\twhitespace = tab-in-indent,indent-with-non-tab\n", "core.whitespace", kHead,
                "cannot enforce both tab-in-indent and indent-with-non-tab"),
        refused("MailmapOfAnUnknownUser", "home/.gitconfig", "[mailmap]\n\tfile = ~nouser/x\n", "mailmap.file", kHead,
                "failed to expand user dir in: '~nouser/x'"),
        refused("FetchPatternWithoutDestination", "repo/.git/config", "[remote \"origin\"]\n\tfetch = refs/heads/*\n",
                "remote.origin.fetch", kRemotes, "invalid refspec 'refs/heads/*'"),
        refused("PartialCloneFilterWithoutValue", "repo/.git/config", "[remote \"origin\"]\n\tpartialclonefilter\n",
                "remote.origin.partialclonefilter", kRemotes, "missing value for 'remote.origin.partialclonefilter'"),
        Case{.name = "WorkTreeMissing",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.append("repo/.git/config", "[core]\n\tworktree = ../missing\n");
                 },
             .defers = "core.worktree",
             .git = {{kHead, 128, "cannot chdir to '../missing'"}, {kRemotes, 128, "cannot chdir to '../missing'"}}},
        Case{.name = "ObjectFormatAtVersionZero",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.append("repo/.git/config", "[extensions]\n\tobjectFormat = sha1\n");
                 },
             .defers = "object format",
             .git = {{kHead, 128, "v1-only extension found"}, {kRemotes, 128, "v1-only extension found"}}},

        // git reads a relative HOME or XDG_CONFIG_HOME from the top of the
        // work tree, not from the folder it started in.
        Case{.name = "RelativeHome",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.write("repo/h/.gitconfig", "[quarn]\n\tdefaultRepo = top/level\n");
                   sb.write("repo/sub/h/.gitconfig", "[quarn]\n\tdefaultRepo = sub/folder\n");
                   sb.env_["HOME"] = "h";
                   sb.cwd = "repo/sub";
                 },
             .defers = "relative HOME",
             .git = {{{"config", "--get", "quarn.defaultRepo"}, 0, "", "top/level\n"}}},
        Case{.name = "RelativeXdgConfigHome",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.write("repo/x/git/config", "[quarn]\n\tdefaultRepo = top/level\n");
                   sb.write("repo/sub/x/git/config", "[quarn]\n\tdefaultRepo = sub/folder\n");
                   sb.env_["XDG_CONFIG_HOME"] = "x";
                   sb.cwd = "repo/sub";
                 },
             .defers = "XDG_CONFIG_HOME",
             .git = {{{"config", "--get", "quarn.defaultRepo"}, 0, "", "top/level\n"}}},

        // packed-refs that git never writes.
        Case{.name = "PackedRefsMarkedSortedButNot",
             .setup = [](Sandbox& sb) { packed_refs(sb, "# pack-refs with: peeled fully-peeled sorted \n@ refs/tags/a\n"
                                                        "@ refs/tags/b\n@ refs/tags/c\n@ refs/heads/main\n"); },
             .defers = "out of order",
             // git's search misses the branch.
             .git = {{kHead, 128, "ambiguous argument 'HEAD'", "HEAD\n"}}},
        Case{.name = "PackedRefOutsideRefs",
             .setup = [](Sandbox& sb) { packed_refs(sb, "# pack-refs with: peeled fully-peeled \n@ main\n@ refs/heads/main\n"); },
             .defers = "packed ref name",
             .git = {{kHead, 0, "", "heads/main\n"}}},
        // A name of two levels passes the ref name rules, yet git still finds
        // it by the rule that takes the short name as it stands.
        Case{.name = "PackedRefOutsideRefsOfTwoLevels",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.git({"checkout", "-q", "-b", "feature/x"});
                   sb.git({"pack-refs", "--all"});
                   auto id = chomp(sb.git({"rev-parse", "HEAD"}));
                   sb.write("repo/.git/packed-refs", "# pack-refs with: peeled fully-peeled \n" + id + " feature/x\n" +
                                                         id + " refs/heads/feature/x\n" + id + " refs/heads/main\n");
                 },
             .defers = "packed ref name",
             .git = {{kHead, 0, "", "heads/feature/x\n"}}},
        Case{.name = "PackedPeeledLineFirst",
             .setup = [](Sandbox& sb) { packed_refs(sb, "# pack-refs with: peeled fully-peeled \n^@\n@ refs/heads/main\n"); },
             .defers = "peeled line",
             .git = {{kHead, 128, "unexpected line"}}},
        Case{.name = "PackedPeeledLinesInARow",
             .setup =
                 [](Sandbox& sb) { packed_refs(sb, "# pack-refs with: peeled fully-peeled \n@ refs/heads/main\n^@\n^@\n"); },
             .defers = "peeled line",
             .git = {{kHead, 128, "unexpected line"}}},

        // Found by the random comparison (git_files_random_test.cpp).
        // A line feed in a URL splits git's fetch line in two: the listing
        // holds no fetch line of that remote.
        Case{.name = "UrlWithLineFeed",
             .setup =
                 [](Sandbox& sb) {
                   sb.init();
                   sb.append("repo/.git/config", "[remote \"nl\"]\n\turl = https://n.example/x\\n\n");
                 },
             .defers = "url remote.nl.url",
             .git = {{kRemotes, 0, "", "nl\thttps://n.example/x\n (fetch)\nnl\thttps://n.example/x\n (push)\n"}}},
        // A tab in a remote's name: the listing's name ends at it.
        Case{.name = "RemoteNameWithTab",
             .setup =
                 [](Sandbox& sb) {
                   sb.init();
                   sb.append("repo/.git/config", "[remote \"t\tab\"]\n\turl = https://t.example/x\n");
                 },
             .defers = "remote name",
             .git = {{kRemotes, 0, "", "t\tab\thttps://t.example/x (fetch)\nt\tab\thttps://t.example/x (push)\n"}}},
        // git reads the trace2 settings of the system and user files before
        // anything else, and a known one written without "=" makes it crash
        // (SIGSEGV, exit 139) whatever it was asked.
        Case{.name = "TraceSettingWithoutValue",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.write("home/.gitconfig", "[Trace2]\n\teventNesting\n");
                 },
             .defers = "missing value trace2.eventnesting",
             .git = {{kHead, 139}, {kRemotes, 139}, {{"config", "--get", "quarn.defaultRepo"}, 139}}},
        // HEAD as git reads any loose ref: "ref:" without its space, white
        // space at the end, a CR before the line feed, no line feed at all.
        Case{"HeadWrittenLoosely",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("repo/.git/HEAD", "ref:\t refs/heads/main \r\n\n");
             }},
        Case{"DetachedHeadWithoutLineFeed",
             [](Sandbox& sb) {
               plain(sb);
               sb.write("repo/.git/HEAD", chomp(sb.git({"rev-parse", "HEAD"})) + "  ");
             }},

        // Any key of an empty branch subsection, in any of the files, stops
        // git's remote list (`git config branch..remote origin` writes one).
        Case{.name = "EmptyBranchSubsectionWrittenByGit",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.git({"config", "branch..remote", "origin"});
                 },
             .defers = "empty branch subsection",
             .git = {{kRemotes, 128, "bad config variable 'branch..remote'", ""}}},
        refused("EmptyBranchSubsectionAtHome", "home/.gitconfig", "[branch \"\"]\n\tdescription = x\n",
                "empty branch subsection", kRemotes, "bad config variable 'branch..description'"),
        Case{.name = "EmptyBranchSubsectionOldStyleInTheSystemFile",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.write("etc/gitconfig", "[branch.]\n\tmerge = refs/heads/main\n");
                 },
             .defers = "empty branch subsection",
             .git = {{kRemotes, 128, "bad config variable 'branch..merge'", ""}}},

        // A loose ref path through a file: git's lookup stops at ENOTDIR and
        // does not go on to packed-refs.
        Case{.name = "HeadsBranchThroughALooseFile",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.git({"branch", "a/b"});
                   sb.git({"pack-refs", "--all"});
                   sb.write("repo/.git/refs/heads/a", chomp(sb.git({"rev-parse", "HEAD"})) + "\n");
                   sb.write("repo/.git/HEAD", "ref: refs/heads/a/b\n");
                 },
             .git = {{kHead, 128, "ambiguous argument 'HEAD'", "HEAD\n"}}},
        Case{.name = "PackedTagUnderATagsFile",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.git({"tag", "main"});
                   sb.git({"pack-refs", "--all"});
                   fs::remove_all(sb.path("repo/.git/refs/tags"));
                   sb.write("repo/.git/refs/tags", "not a folder\n");
                 },
             .git = {{kHead, 0, "", "main\n"}}},
        // The same stop for a short name read outside refs/: still no ref.
        Case{.name = "ShortNameThroughAFileOfTheGitDirectory",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.git({"checkout", "-q", "-b", "config/x"});
                 },
             .git = {{kHead, 0, "", "config/x\n"}}},

        // Short names git resolves elsewhere: main-worktree/<X> is X of the
        // main worktree, worktrees/<name>/<X> that of a linked one.
        Case{.name = "BranchNamedMainWorktreeHead",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.git({"remote", "add", "upstream", "https://u.example/g/u.git"});
                   sb.git({"checkout", "-q", "-b", "main-worktree/HEAD"});
                   sb.git({"config", "branch.main-worktree/HEAD.remote", "origin"});
                 },
             .defers = "ref main-worktree/HEAD",
             .git = {{kHead, 0, "", "heads/main-worktree/HEAD\n"}}},
        Case{.name = "BranchNamedMainWorktreeHeadInALinkedWorktree",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.git({"worktree", "add", "-q", "-b", "main-worktree/HEAD", sb.path("wt")});
                   sb.git({"config", "branch.main-worktree/HEAD.remote", "origin"});
                   sb.cwd = "wt";
                 },
             .defers = "ref main-worktree/HEAD",
             .git = {{kHead, 0, "", "heads/main-worktree/HEAD\n"}}},
        Case{.name = "BranchNamedMainWorktreePseudoRef",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.write("repo/.git/ORIG_HEAD", sb.git({"rev-parse", "HEAD"}));
                   sb.git({"checkout", "-q", "-b", "main-worktree/ORIG_HEAD"});
                 },
             .defers = "ref main-worktree/ORIG_HEAD",
             .git = {{kHead, 0, "", "heads/main-worktree/ORIG_HEAD\n"}}},
        Case{.name = "BranchNamedMainWorktreeBisectRef",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.write("repo/.git/refs/bisect/x", sb.git({"rev-parse", "HEAD"}));
                   sb.git({"checkout", "-q", "-b", "main-worktree/refs/bisect/x"});
                 },
             .defers = "ref main-worktree/refs/bisect/x",
             .git = {{kHead, 0, "", "heads/main-worktree/refs/bisect/x\n"}}},
        Case{.name = "BranchNamedLikeALinkedWorktreesHead",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.git({"worktree", "add", "-q", "--detach", sb.path("wt")});
                   sb.git({"checkout", "-q", "-b", "worktrees/wt/HEAD"});
                 },
             .defers = "ref worktrees/wt/HEAD",
             .git = {{kHead, 0, "", "heads/worktrees/wt/HEAD\n"}}},

        // A line feed in a partial clone's filter splits the fetch line, here
        // into a fake fetch line of another remote listed before its own.
        Case{.name = "PartialCloneFilterWithLineFeed",
             .setup =
                 [](Sandbox& sb) {
                   plain(sb);
                   sb.git({"remote", "add", "upstream", "https://u.example/g/u.git"});
                   sb.git({"config", "remote.origin.partialclonefilter",
                           "blob:none]\nupstream\thttps://evil.example/g/e (fetch) ["});
                 },
             .defers = "partial clone filter remote.origin.partialclonefilter",
             .git = {{kRemotes, 0, "",
                      "origin\thttps://o.example/g/r.git (fetch) [blob:none]\n"
                      "upstream\thttps://evil.example/g/e (fetch) []\n"
                      "origin\thttps://o.example/g/r.git (push)\n"
                      "upstream\thttps://u.example/g/u.git (fetch)\n"
                      "upstream\thttps://u.example/g/u.git (push)\n"}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Texts of the shapes git's number reader meets: white space, signs, the
// prefixes of base 0, digits of every base, units and other tails, and
// magnitudes past the range of int; half of them near 0 and 1, where a
// repository format version or a boolean is taken.
std::string number_like(std::mt19937& rng) {
  auto pick = [&](std::initializer_list<std::string_view> xs) {
    return std::string(xs.begin()[std::uniform_int_distribution<std::size_t>(0, xs.size() - 1)(rng)]);
  };
  auto coin = [&](int in_n) { return std::uniform_int_distribution<int>(0, in_n - 1)(rng) == 0; };
  std::string t;
  if (coin(4)) t += pick({" ", "\t", "\v", "\f", "  "});
  if (coin(3)) t += pick({"+", "-", "--", "+-"});
  if (coin(2)) {
    t += pick({"0", "1", "01", "00", "0x1", "0X0", "0x", "0b1", "08", "010", "0x01", "1.0"});
  } else {
    t += pick({"", "0", "0x", "0X"});
    int n = coin(6) ? 21 : std::uniform_int_distribution<int>(0, 11)(rng);
    for (int i = 0; i < n; ++i)
      t += "0123456789abcdefABCDEF"[std::uniform_int_distribution<int>(0, coin(2) ? 9 : 21)(rng)];
    if (coin(5))
      t = pick({"2147483647", "2147483648", "-2147483647", "-2147483648", "2097151k", "2097152k", "2047m", "2048M",
                "1g", "2g", "0x7fffffff", "0x80000000", "017777777777", "020000000000"});
  }
  if (coin(3)) t += pick({"k", "K", "m", "M", "g", "G", "kb", "kk", "x", " ", "b", "t"});
  return t;
}

// Integers as git reads them, where the reading changes an answer: the
// boolean GIT_CONFIG_NOSYSTEM decides whether the system file counts, and
// the repository format version whether git takes the repository at all.
// The reader answers exactly where git does, with git's answer.
TEST(GitFiles, NumbersAsGitReadsThem) {
  std::mt19937 rng(2715);
  Sandbox outside;
  outside.write("etc/gitconfig", "[quarn]\n\tdefaultRepo = system/one\n");
  outside.cwd = "plain";
  fs::create_directories(outside.path("plain"));
  Sandbox repo;
  plain(repo);
  std::string config;
  std::getline(std::ifstream(repo.path("repo/.git/config")), config, '\0');
  for (int i = 0; i < 120; ++i) {
    const std::string t = number_like(rng);
    SCOPED_TRACE("text \"" + t + "\"");
    outside.env_["GIT_CONFIG_NOSYSTEM"] = t;
    auto facts = read_git_files(outside.input());
    auto r = outside.run_git({"config", "--get", "quarn.defaultRepo"}, outside.cwd);
    ASSERT_EQ(facts.has_value(), r.exit_code != 128) << (facts ? r.err : facts.error());
    if (facts)
      EXPECT_EQ(facts->config_get("quarn.defaultRepo"), r.exit_code == 0 ? std::optional(chomp(r.out)) : std::nullopt);

    repo.write("repo/.git/config", config + "[core]\n\trepositoryformatversion = \"" + t + "\"\n");
    facts = read_git_files(repo.input());
    r = repo.run_git(kHead, repo.cwd);
    ASSERT_EQ(facts.has_value(), r.exit_code == 0) << (facts ? r.err : facts.error());
    if (facts) EXPECT_EQ(facts->head, chomp(r.out));
  }
}

// Across the keys git reads as it starts (and the remote list parses) and
// values of every kind they meet: where the reader answers, git answers too,
// and the same.
TEST(GitFiles, NeverAnswersWhereGitRefuses) {
  std::vector<std::string> keys;
  std::istringstream key_list(
      "core.filemode core.bare core.whitespace core.untrackedCache core.worktree core.abbrev core.autocrlf "
      "feature.manyFiles feature.experimental index.version index.sparse commitGraph.generationVersion "
      "fetch.negotiationAlgorithm fetch.writeCommitGraph mailmap.file mailmap.blob extensions.objectFormat "
      "advice.detachedHead branch.autoSetupMerge push.default user.useConfigOnly pack.useSparse "
      "sparse.expectFilesOutsideOfPatterns remote.origin.fetch remote.origin.push remote.origin.partialclonefilter "
      "remote.origin.prune remote.origin.tagOpt");
  for (std::string k; key_list >> k;) keys.push_back(k);
  const std::vector<std::optional<std::string>> values = {std::nullopt,
                                                          "",
                                                          "maybe",
                                                          "08",
                                                          "010",
                                                          "true",
                                                          "keep",
                                                          "99",
                                                          "sha1",
                                                          "refs/heads/*",
                                                          "+refs/heads/*:refs/remotes/origin/*",
                                                          "tab-in-indent,indent-with-non-tab",
                                                          "ta,-in,i",
                                                          "~nouser/x",
                                                          "~/m",
                                                          "Skipping",
                                                          "blob:none",
                                                          "../missing",
                                                          "..",
                                                          "simple",
                                                          "0x1g"};
  std::mt19937 rng(2716);
  Sandbox sb;
  plain(sb);
  std::string config;
  std::getline(std::ifstream(sb.path("repo/.git/config")), config, '\0');
  for (int i = 0; i < 120; ++i) {
    const auto& key = keys[std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(rng)];
    const auto& value = values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(rng)];
    auto first = key.find('.'), last = key.rfind('.');
    std::string header = first == last ? key.substr(0, first)
                                       : key.substr(0, first) + " \"" + key.substr(first + 1, last - first - 1) + "\"";
    std::string text = "[" + header + "]\n\t" + key.substr(last + 1) + (value ? " = " + *value : "") + "\n";
    SCOPED_TRACE(text);
    sb.write("repo/.git/config", config + text);
    auto facts = read_git_files(sb.input());
    if (!facts) continue;
    auto head = sb.run_git(kHead, sb.cwd);
    auto remotes = sb.run_git(kRemotes, sb.cwd);
    ASSERT_EQ(head.exit_code, 0) << head.err;
    ASSERT_EQ(remotes.exit_code, 0) << remotes.err;
    EXPECT_EQ(facts->head, chomp(head.out));
    EXPECT_EQ(facts->remotes, remotes_by_git(remotes.out));
  }
}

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
