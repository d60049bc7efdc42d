// Whole command lines through the real parser: what the chosen command
// receives for a line, and which lines the parser must refuse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/commands/root_command.h"
#include "cli/root.h"
#include "cli/tree/parser.h"

namespace quarn::cli {
namespace {

// Parses each command line against the real command tree and compares the outcome with what the
// tests expect: the path of canonical names, the stored values, or the kind of error. Two helpers
// turn an accepted line into something to check: run passes the matches through extract_cli to get
// the root record, while leaf follows the nested matches down to the chosen command. Both throw
// when the parser refuses a line, so tests that expect a refusal call parse directly. The tree is
// built on first use and then shared as const by all tests, so nothing about one line may be kept
// in it.
const Command& tree() {
  static const Command root = build_root_command();
  return root;
}

// Puts the program name in front, so an empty word list still gives a one-element argv.
// BareLinesAnswerWithHelp relies on that for the line that is just quarnctl.
std::vector<std::string> argv_of(const std::vector<std::string>& words) {
  std::vector<std::string> argv{"quarnctl"};
  argv.insert(argv.end(), words.begin(), words.end());
  return argv;
}

// Used for failure messages only: words are not quoted, so a single word such as "A: 1" reads like
// two.
std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (auto& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// Returns the root record, where the global options end up. A refused line throws with the
// parser's text, because extract_cli is meant for the matches of a successful parse.
Cli run(const std::vector<std::string>& words) {
  ParseOutcome out = parse(tree(), argv_of(words));
  if (!out.ok()) throw std::runtime_error("rejected: " + joined(words) + "\n" + out.text);
  return extract_cli(out.matches);
}

// What the parser stored for the chosen command, and the words that chose it.
struct Leaf {
  // Canonical names, not the words typed: the line "alias ls" gives alias, list.
  std::vector<std::string> path;
  // leaf fills only args and external here; the fields that link to a deeper level keep their
  // defaults, since the walk has already ended.
  Matches m;
  // An id that was never stored and one stored without values both give an empty vector. Ask
  // m.present where that difference matters.
  std::vector<std::string> values(const std::string& id) const {
    auto* e = m.find(id);
    return e ? e->values : std::vector<std::string>{};
  }
  // The first value only, so a list holding a, b, c answers "a". Defaults count as values: "limit"
  // answers "30" on a line that never names it.
  std::optional<std::string> value(const std::string& id) const {
    auto v = values(id);
    if (v.empty()) return std::nullopt;
    return v.front();
  }
  // An absent flag compares as nullopt against "true" and so reads as off. An option holding the
  // word "false" reads the same way, so use value() for options that take true or false as a word.
  bool on(const std::string& id) const { return value(id) == "true"; }
};

// Looks at the raw matches without extract_cli, so it shows what the parser stored for the last
// command on the path. Values stored at the levels above, such as a global option on the root, are
// not in the result.
Leaf leaf(const std::vector<std::string>& words) {
  ParseOutcome out = parse(tree(), argv_of(words));
  if (!out.ok()) throw std::runtime_error("rejected: " + joined(words) + "\n" + out.text);
  Leaf l;
  Matches* cur = &out.matches;
  // Goes down one level per sub-command. Both conditions are needed, because a level can carry a
  // name without nested matches behind it.
  while (!cur->sub_name.empty() && cur->sub) {
    l.path.push_back(cur->sub_name);
    cur = cur->sub.get();
  }
  // Catches the case where the loop stopped on a name with no nested matches. Without it that last
  // name would be missing from the path.
  if (!cur->sub_name.empty()) l.path.push_back(cur->sub_name);
  // cur points into out, which ends with this function, so the contents are moved into the result
  // rather than referred to.
  l.m.args = std::move(cur->args);
  l.m.external = std::move(cur->external);
  return l;
}

using Words = std::vector<std::string>;

// A first word the tree knows selects that command; an unknown one is taken as an external command
// instead of being refused.
TEST(DefsParse, TopLevelWordsAndExternalCommands) {
  EXPECT_EQ(leaf({"pr", "list"}).path, (Words{"pr", "list"}));
  auto ext = leaf({"foo", "a", "--b", "c"});
  EXPECT_EQ(ext.path, Words{"foo"});
  // Words after an external command are kept untouched and in order. "--b" is not looked up as an
  // option, or the line would fail as an unknown argument.
  EXPECT_EQ(ext.m.external, (Words{"a", "--b", "c"}));
  EXPECT_EQ(leaf({"foo"}).path, Words{"foo"});
  EXPECT_TRUE(leaf({"foo"}).m.external.empty());
  EXPECT_EQ(leaf({"alias", "ls"}).path, (Words{"alias", "list"}));
}

// The position of a global option must not change the result, so the same expectations run over
// both orders of one line.
TEST(DefsParse, GlobalOptionsBeforeOrAfterTheCommand) {
  for (auto words : {Words{"--repo", "g/r", "label", "list"}, Words{"label", "list", "--repo", "g/r"}}) {
    Cli cli = run(words);
    EXPECT_EQ(cli.repo, "g/r") << joined(words);
    EXPECT_FALSE(cli.json);
    // The same line is parsed a second time to see the command's side: the global option must not
    // disturb the defaults of label list.
    auto l = leaf(words);
    EXPECT_EQ(l.value("limit"), "30");
    EXPECT_FALSE(l.on("web"));
  }
  Cli jq = run({"--jq", ".name", "version"});
  EXPECT_EQ(jq.jq, ".name");
}

// Some commands declare an argument under the id of a global option. The value must then be found
// among the command's own matches.
TEST(DefsParse, CommandsOwningAGlobalId) {
  EXPECT_TRUE(leaf({"doctor", "--json"}).on("json"));
  EXPECT_FALSE(leaf({"doctor"}).on("json"));
  // doctor takes --json for itself, so the root record must still say that no JSON was asked for.
  EXPECT_FALSE(run({"doctor", "--json"}).json);
  // Repeated options are mixed with others on purpose. Values collect per id in the order given,
  // and -f and -F are different ids: x=1 and z=3 go to raw_field, y=2 to field.
  auto api = leaf(
      {"api", "/user", "--jq", ".a", "-H", "A: 1", "-f", "x=1", "-H", "B: 2", "-F", "y=2", "-f", "z=3", "-X", "PUT"});
  EXPECT_EQ(api.value("jq"), ".a");
  EXPECT_EQ(api.values("header"), (Words{"A: 1", "B: 2"}));
  EXPECT_EQ(api.values("raw_field"), (Words{"x=1", "z=3"}));
  EXPECT_EQ(api.values("field"), Words{"y=2"});
  EXPECT_EQ(api.value("method"), "PUT");
  EXPECT_EQ(leaf({"workspace", "list", "-r", "group/repo"}).value("repo"), "group/repo");
  auto ad = leaf({"user", "activity-detail", "alice", "-t", "commit", "-d", "202601", "-r", "org/repo"});
  EXPECT_EQ(ad.value("username"), "alice");
  EXPECT_EQ(ad.value("repo"), "org/repo");
  EXPECT_EQ(ad.value("date"), "202601");
  EXPECT_EQ(leaf({"group", "update", "g", "--domain", "x.dev"}).value("domain"), "x.dev");
}

// A target may start with a hyphen, as in "-/wiki", and must reach the command as a plain value
// even without "--" before it.
TEST(DefsParse, BrowseTakesRawSubPathsWithoutEscaping) {
  struct Case {
    Words line;
    // Empty when the line gives no target at all, which is different from an empty word.
    std::optional<std::string> target;
    bool no_browser;
    std::optional<std::string> branch;
  };
  // The rows vary what surrounds the path. In "-n 12" the flag takes no value, so 12 becomes the
  // target. In "-nbdev" the n is a flag and b takes the rest of the word, giving no_browser and
  // branch "dev", and the next word is still free to be the target.
  const Case cases[] = {
      {{"browse", "-/wiki"}, "-/wiki", false, {}},
      {{"browse", "-n", "-/wiki"}, "-/wiki", true, {}},
      {{"browse", "-/wiki", "-n"}, "-/wiki", true, {}},
      {{"browse", "-n", "12"}, "12", true, {}},
      {{"browse", "-n"}, {}, true, {}},
      {{"browse", "--", "-/wiki"}, "-/wiki", false, {}},
      {{"browse", "-b", "dev", "-/tree/x"}, "-/tree/x", false, "dev"},
      {{"browse", "-/issues", "--repo", "g/r"}, "-/issues", false, {}},
      // An attached value still belongs to its option.
      {{"browse", "-bdev"}, {}, false, "dev"},
      {{"browse", "-nbdev", "-/x"}, "-/x", true, "dev"},
  };
  for (auto& c : cases) {
    auto b = leaf(c.line);
    EXPECT_EQ(b.value("target"), c.target) << joined(c.line);
    EXPECT_EQ(b.on("no_browser"), c.no_browser) << joined(c.line);
    EXPECT_EQ(b.value("branch"), c.branch) << joined(c.line);
    // A raw path must not be read as a view: "-/wiki" is a value, neither a cluster of short flags
    // nor another way to write --wiki.
    EXPECT_FALSE(b.on("settings") || b.on("releases") || b.on("wiki") || b.on("builds") || b.on("blame"))
        << joined(c.line);
  }
  // The global option after a raw sub-path still reaches the root record.
  EXPECT_EQ(run({"browse", "-/issues", "--repo", "g/r"}).repo, "g/r");
  // Known flags keep their meaning, so their conflicts still apply.
  EXPECT_EQ(parse(tree(), argv_of({"browse", "-/wiki", "-w"})).error, ParseErrorKind::Conflict);
  // A mistyped long option is reported, not opened as a path.
  EXPECT_EQ(parse(tree(), argv_of({"browse", "--bogus"})).error, ParseErrorKind::UnknownArgument);
}

// info and download are complete commands that also hold sub-commands, so both the bare word and
// the longer path must be accepted.
TEST(DefsParse, InfoViewsAndDownloadSubcommand) {
  EXPECT_EQ(leaf({"info"}).path, Words{"info"});
  EXPECT_EQ(leaf({"info", "user"}).path, (Words{"info", "user"}));
  EXPECT_EQ(leaf({"info", "overview"}).path, (Words{"info", "overview"}));

  auto plain = leaf({"download"});
  EXPECT_EQ(plain.path, Words{"download"});
  EXPECT_TRUE(plain.values("files").empty());
  // value_or lets an absent value and an empty default both pass, since either one means that no
  // ref was given.
  EXPECT_EQ(plain.value("git_ref").value_or(""), "");
  EXPECT_EQ(plain.value("local_dir"), ".");
  EXPECT_EQ(plain.value("concurrency"), "4");

  // Commas split one value and repeating the option appends: "a,b" followed by "c" gives three
  // entries.
  EXPECT_EQ(leaf({"download", "--files", "a,b", "--files", "c"}).values("files"), (Words{"a", "b", "c"}));

  auto arch = leaf({"download", "archive"});
  EXPECT_EQ(arch.path, (Words{"download", "archive"}));
  // archive has its own git_ref with its own default, so this differs from the plain download
  // above although the id is the same.
  EXPECT_EQ(arch.value("git_ref"), "HEAD");

  auto sub = leaf({"download", "archive", "main", "-p", "src/"});
  EXPECT_EQ(sub.value("git_ref"), "main");
  EXPECT_EQ(sub.value("subpath"), "src/");

  // An option of the parent may stand before the sub-command. --files takes one word each time, so
  // "archive" is still seen as the sub-command and not as a second file.
  EXPECT_EQ(leaf({"download", "--files", "a", "archive"}).path, (Words{"download", "archive"}));
}

TEST(DefsParse, DefaultsListsAndNumbers) {
  // Files can come as bare words or through -f, and the two are stored under separate ids. The -f
  // at the end must not draw c.zip into the positional list.
  auto rc = leaf({"release", "create", "--tag", "1.0.0", "--name", "N", "a.zip", "b.zip", "-f", "c.zip"});
  EXPECT_EQ(rc.values("files"), (Words{"a.zip", "b.zip"}));
  EXPECT_EQ(rc.values("file_paths"), Words{"c.zip"});
  EXPECT_EQ(rc.value("concurrency"), "5");
  EXPECT_EQ(rc.value("body").value_or(""), "");

  EXPECT_EQ(leaf({"build", "start", "--env", "A=1,B=2", "--env", "C=3"}).values("env"), (Words{"A=1", "B=2", "C=3"}));

  auto w = leaf({"run", "watch", "123"});
  // "run" is an alias of build, and the path shows the canonical name.
  EXPECT_EQ(w.path, (Words{"build", "watch"}));
  EXPECT_EQ(w.value("sn"), "123");
  EXPECT_EQ(w.value("interval"), "5");
  EXPECT_EQ(w.value("max_wait"), "7200");
  EXPECT_FALSE(w.on("exit_status"));

  // A negative number after an option is its value. If "-3" were read as a short option, the line
  // would be refused.
  EXPECT_EQ(leaf({"badge", "upload", "--key", "k", "--sha", "s", "--message", "m", "--value", "-3"}).value("value"),
            "-3");

  EXPECT_EQ(leaf({"badge", "get", "latest", "ci/x", "-f", "json"}).value("format"), "json");
  // No default is stored for format, so the command can tell that none was chosen.
  EXPECT_FALSE(leaf({"badge", "get", "latest", "ci/x"}).value("format"));

  // Positional lists split at commas as well, so "3,4" and "7" make three numbers.
  auto close = leaf({"issue", "close", "3,4", "7"});
  EXPECT_EQ(close.values("numbers"), (Words{"3", "4", "7"}));
  EXPECT_EQ(close.value("reason"), "completed");
  EXPECT_EQ(leaf({"issue", "close", "3", "-r", "not-planned"}).value("reason"), "not-planned");

  auto pl = leaf({"pr", "list"});
  EXPECT_EQ(pl.value("state"), "open");
  EXPECT_EQ(pl.value("limit"), "30");
  auto ms = leaf({"pr", "merge", "4", "-t", "T", "-M", "squash"});
  EXPECT_EQ(ms.value("merge_style"), "squash");
  EXPECT_EQ(ms.value("commit_message").value_or(""), "");

  // Default page sizes differ between commands: 100 here and for user followers, 30 for the pr and
  // commit lists.
  auto gm = leaf({"group", "member", "inherited", "g"});
  EXPECT_EQ(gm.value("limit"), "100");
  EXPECT_EQ(gm.value("page"), "1");

  auto cl = leaf({"commit", "list"});
  EXPECT_EQ(cl.value("page"), "1");
  EXPECT_EQ(cl.value("limit"), "30");

  auto fol = leaf({"user", "followers"});
  EXPECT_EQ(fol.value("limit"), "100");
  EXPECT_FALSE(fol.value("username"));

  EXPECT_EQ(leaf({"mission", "resources", "m"}).value("resource_type"), "issues");
  EXPECT_EQ(leaf({"mission", "member", "add", "m", "u"}).value("role"), "Developer");

  EXPECT_EQ(leaf({"extension", "preview", "owner/repo"}).value("file"), "README.md");

  // Once the extension's name is read, the remaining words belong to the extension. --all and -x
  // are stored as given rather than looked up as options of exec.
  auto ex = leaf({"ext", "exec", "stats", "--all", "-x", "a"});
  EXPECT_EQ(ex.value("name"), "stats");
  EXPECT_EQ(ex.values("args"), (Words{"--all", "-x", "a"}));

  // The first word goes to another positional and the rest become pairs. A pair stays whole, so
  // "b=2=3" keeps its second equals sign.
  EXPECT_EQ(leaf({"commit", "annotation", "set", "X", "a=1", "b=2=3"}).values("pairs"), (Words{"a=1", "b=2=3"}));

  auto su = leaf({"group", "settings", "update", "g", "--hide-members", "1"});
  EXPECT_EQ(su.value("hide_members"), "1");
  // Settings without a default stay absent when not named, which keeps "not given" apart from
  // every value a user could type.
  EXPECT_FALSE(su.value("hide_sub_groups"));
  EXPECT_FALSE(su.value("npc_price_limit"));

  // The record takes the word as given; the command turns it into YYYYMM.
  EXPECT_EQ(leaf({"group", "volume", "--month", "2024-05"}).value("month"), "2024-05");

  // The first word fills its own positional, and the words after it are collected as skills.
  auto sk = leaf({"skill", "install", "o/g/r", "a", "b", "c"});
  EXPECT_EQ(sk.values("skills"), (Words{"a", "b", "c"}));
  EXPECT_EQ(sk.value("scope"), "project");

  auto kq = leaf({"knowledge", "query", "-q", "x", "--score-threshold", "0.5"});
  EXPECT_EQ(kq.value("score_threshold"), "0.5");
  EXPECT_FALSE(kq.value("top_k"));

  auto nq = leaf({"npc", "actions", "--npc", "bot", "--limit", "100"});
  EXPECT_EQ(nq.value("npc"), "bot");
  EXPECT_EQ(nq.value("page"), "1");
  EXPECT_EQ(nq.value("limit"), "100");

  auto bp =
      leaf({"repo", "settings", "branch-protection", "update", "7", "--allow-pushes", "false", "--review-count", "3"});
  // allow_pushes takes a word, so the stored text is "false". on() could not tell this from the
  // option being absent, as require_pr is below.
  EXPECT_EQ(bp.value("allow_pushes"), "false");
  EXPECT_EQ(bp.value("review_count"), "3");
  EXPECT_FALSE(bp.value("require_pr"));

  auto edit = leaf({"issue", "edit", "5", "--add-assignee", "a,b", "--add-assignee", "c"});
  EXPECT_EQ(edit.values("add_assignee"), (Words{"a", "b", "c"}));
  // Checks the id itself, because values() would also return an empty vector for an option stored
  // without values.
  EXPECT_FALSE(edit.m.present("set_labels"));
  EXPECT_EQ(leaf({"issue", "edit", "5", "--set-labels", "x,y"}).values("set_labels"), (Words{"x", "y"}));
}

// The client id is looked up in a fixed order: option, then environment variable, then built-in
// default. The variable belongs to the whole process, so it is cleared first, in case the calling
// shell has set it, and cleared again at the end so that other tests see the default.
TEST(DefsParse, OAuthClientIdFromOptionEnvironmentOrDefault) {
  ::unsetenv("OAUTH2_CLIENT_ID");
  auto login = [](Words w) { return leaf(w); };
  auto plain = login({"auth", "login"});
  EXPECT_EQ(plain.value("client_id"), "aphep_zro");
  EXPECT_FALSE(plain.value("token"));
  EXPECT_FALSE(plain.on("with_token"));
  EXPECT_EQ(login({"auth", "login", "--client-id", "X"}).value("client_id"), "X");
  ::setenv("OAUTH2_CLIENT_ID", "from-env", 1);
  // The tree exists by now, since the first login call above needed it. The new value can
  // therefore show up only if the variable is read while a line is parsed, not while the tree is
  // built.
  EXPECT_EQ(login({"auth", "login"}).value("client_id"), "from-env");
  EXPECT_EQ(login({"auth", "login", "--client-id", "X"}).value("client_id"), "X");
  ::unsetenv("OAUTH2_CLIENT_ID");
}

// Aliases may occur at any depth of a line, and the matches must carry canonical names at each
// level.
TEST(DefsParse, AliasesReachTheirCommands) {
  struct Case {
    std::vector<std::string> line;
    std::vector<std::string> path;  // canonical names below the root
  };
  // Each row is a complete line with the arguments its command requires, because it has to parse
  // before its path can be compared.
  const Case cases[] = {
      {{"label", "update", "old", "--new-name", "new"}, {"label", "edit"}},
      {{"label", "pr-list", "12"}, {"label", "pull-list"}},
      {{"asset", "rm", "SHA", "ID"}, {"asset", "delete"}},
      {{"skills", "install", "o/g/r"}, {"skill", "install"}},
      {{"skill", "rm", "x"}, {"skill", "remove"}},
      {{"extensions", "list"}, {"extension", "list"}},
      {{"ext", "uninstall", "foo"}, {"extension", "remove"}},
      {{"group", "view", "G"}, {"group", "show"}},
      {{"group", "update-logo", "G", "f.png"}, {"group", "logo"}},
      {{"group", "member", "rm", "G", "U"}, {"group", "member", "remove"}},
      {{"pr", "update", "5"}, {"pr", "edit"}},
      {{"pr", "labels", "rm", "5", "x"}, {"pr", "labels", "remove"}},
      {{"issue", "assignees", "rm", "5", "alice"}, {"issue", "assignees", "remove"}},
      {{"repo", "gitignore", "ls"}, {"repo", "gitignore", "list"}},
      {{"repo", "branch", "ls"}, {"repo", "branch", "list"}},
      {{"repo", "tag", "rm", "v1"}, {"repo", "tag", "delete"}},
      {{"run", "ls"}, {"build", "list"}},
      {{"build", "cancel", "7"}, {"build", "stop"}},
      {{"release", "upload", "-t", "v1", "a"}, {"release", "asset-upload"}},
      {{"commit", "annotation", "rm", "X", "k", "-y"}, {"commit", "annotation", "delete"}},
      {{"extension", "_check-upgrades"}, {"extension", "_check-upgrades"}},
  };
  for (auto& c : cases) {
    ParseOutcome out = parse(tree(), argv_of(c.line));
    // A refused line has no path worth comparing, so the test stops here and shows the parser's
    // text.
    ASSERT_TRUE(out.ok()) << joined(c.line) << "\n" << out.text;
    std::vector<std::string> path;
    // The same walk as in leaf, done on the outcome at hand. The name is stored before stepping
    // down, so a name without nested matches is still recorded.
    for (const Matches* m = &out.matches; m && !m->sub_name.empty(); m = m->sub.get()) path.push_back(m->sub_name);
    EXPECT_EQ(path, c.path) << joined(c.line);
    // Turning the matches into the record has to work as well, which the path alone does not show.
    EXPECT_NO_THROW(extract_cli(out.matches)) << joined(c.line);
  }
  EXPECT_TRUE(leaf({"ext", "remove", "foo", "--confirm"}).on("confirm"));
  // An option can have a second spelling too: --keyword is stored under the id search.
  EXPECT_EQ(leaf({"label", "list", "--keyword", "urgent"}).value("search"), "urgent");
}

TEST(DefsParse, LinesTheParserRefuses) {
  struct Case {
    std::vector<std::string> line;
    ParseErrorKind kind;  // None: any error
  };
  // Numbers sit just outside their limits: 4294967296 is one more than 32 unsigned bits hold,
  // 2147483648 one more than 32 signed bits hold, and 300 is too large for eight bits. Words are
  // near misses in case or spelling, such as "Squash" and "not_planned".
  const Case cases[] = {
      // ranges of the field widths
      {{"asset", "clean", "--keep-days", "-1"}, ParseErrorKind::None},
      {{"asset", "clean", "--keep-days", "4294967296"}, ParseErrorKind::InvalidValue},
      {{"npc", "search", "bot", "-L", "0"}, ParseErrorKind::InvalidValue},
      {{"npc", "search", "bot", "-L", "21"}, ParseErrorKind::InvalidValue},
      {{"npc", "commits", "--page", "0"}, ParseErrorKind::InvalidValue},
      {{"npc", "prs", "--limit", "101"}, ParseErrorKind::InvalidValue},
      {{"release", "create", "--tag", "t", "--name", "n", "--concurrency", "300"}, ParseErrorKind::InvalidValue},
      {{"knowledge", "query", "-q", "x", "--top-k", "2147483648"}, ParseErrorKind::InvalidValue},
      {{"knowledge", "query", "-q", "x", "--score-threshold", "half"}, ParseErrorKind::InvalidValue},
      {{"label", "issue-list", "abc"}, ParseErrorKind::InvalidValue},
      {{"issue", "close", "abc"}, ParseErrorKind::InvalidValue},
      {{"user", "followers", "-L", "4294967296"}, ParseErrorKind::InvalidValue},
      {{"group", "volume", "--month", "2024-13"}, ParseErrorKind::InvalidValue},
      // words outside their lists
      {{"badge", "get", "latest", "ci/x", "-f", "xml"}, ParseErrorKind::InvalidValue},
      {{"asset", "delete", "p", "--type", "image"}, ParseErrorKind::InvalidValue},
      {{"pr", "merge", "1", "-t", "T", "-M", "Squash"}, ParseErrorKind::InvalidValue},
      {{"issue", "close", "5", "--reason", "not_planned"}, ParseErrorKind::InvalidValue},
      {{"npc", "actions", "--event", "push"}, ParseErrorKind::InvalidValue},
      {{"completion", "-s", "tcsh"}, ParseErrorKind::InvalidValue},
      {{"build", "start", "--npc", "Other"}, ParseErrorKind::InvalidValue},
      {{"user", "starred-repos", "--order-by", "name"}, ParseErrorKind::InvalidValue},
      // conflicts and requirements
      {{"alias", "delete", "x", "--all"}, ParseErrorKind::Conflict},
      {{"auth", "login", "--token", "t", "--with-token"}, ParseErrorKind::Conflict},
      {{"auth", "login", "--skip-verify"}, ParseErrorKind::MissingRequired},
      {{"browse", "--settings", "--wiki"}, ParseErrorKind::Conflict},
      {{"browse", "12", "--releases"}, ParseErrorKind::Conflict},
      {{"browse", "--branch", "dev", "--commit", "abc"}, ParseErrorKind::Conflict},
      {{"label", "list", "-w", "-L", "5"}, ParseErrorKind::Conflict},
      {{"asset", "delete", "SHA", "ID", "--type", "file"}, ParseErrorKind::Conflict},
      {{"skill", "install", "o/g/r", "--agent", "a", "--all-agents"}, ParseErrorKind::Conflict},
      {{"group", "volume", "--month", "2024-05", "--repos"}, ParseErrorKind::Conflict},
      {{"commit", "annotation", "list", "X", "--batch", "a"}, ParseErrorKind::Conflict},
      {{"issue", "edit", "5", "--set-labels", "a,b", "--add-label", "c"}, ParseErrorKind::Conflict},
      {{"pr", "review", "1", "--approve", "--comment"}, ParseErrorKind::Conflict},
      {{"build", "start", "--work-mode"}, ParseErrorKind::MissingRequired},
      {{"commit", "annotation", "list"}, ParseErrorKind::MissingRequired},
      {{"commit", "annotation", "set", "abc"}, ParseErrorKind::MissingRequired},
      {{"config", "get"}, ParseErrorKind::MissingRequired},
      {{"auth", "gitcredential"}, ParseErrorKind::MissingRequired},
      {{"gpg-key", "delete"}, ParseErrorKind::MissingRequired},
      {{"skill", "remove"}, ParseErrorKind::MissingRequired},
      {{"workspace", "view"}, ParseErrorKind::MissingRequired},
      {{"knowledge", "query"}, ParseErrorKind::MissingRequired},
      {{"badge", "upload", "--key", "k", "--sha", "s"}, ParseErrorKind::MissingRequired},
      {{"registry", "package", "list", "docker"}, ParseErrorKind::MissingRequired},
      {{"repo", "delete"}, ParseErrorKind::MissingRequired},
      {{"pr", "review-comments", "5"}, ParseErrorKind::MissingRequired},
      // words the tree does not have there
      {{"download", "archive", "--files", "a"}, ParseErrorKind::UnknownArgument},
      {{"registry", "tag", "provenance", "docker", "app", "1.0.0", "-r", "g/r"}, ParseErrorKind::None},
      {{"repo", "ls"}, ParseErrorKind::None},
      {{"badge", "bogus"}, ParseErrorKind::None},
  };
  // EXPECT rather than ASSERT, so one run reports all the rows that fail.
  for (auto& c : cases) {
    ParseOutcome out = parse(tree(), argv_of(c.line));
    EXPECT_EQ(out.status, ParseStatus::Error) << joined(c.line);
    // None works as a wildcard: the line must be refused, but the kind of error is left open.
    if (c.kind != ParseErrorKind::None) EXPECT_EQ(out.error, c.kind) << joined(c.line) << "\n" << out.text;
  }
}

// The counterpart to the refusals: values on the allowed side of a limit, and odd forms that must
// not be mistaken for options.
TEST(DefsParse, LinesAtTheEdgesThatPass) {
  // For npc search -L, 1 and 20 pass where 0 and 21 are refused. "+8" shows that a plus sign is
  // accepted, and "-", "-1P" and "-5" are values despite the hyphen. The two "set 5" lines show
  // that their lists may be empty.
  const std::vector<std::vector<std::string>> lines = {
      {"asset", "clean", "--keep-days", "0"},
      {"asset", "delete", "PATH", "--type", "img"},
      {"npc", "search", "bot", "-L", "1"},
      {"npc", "search", "bot", "-L", "20"},
      {"npc", "prs", "--state", "merged"},
      {"label", "list", "-L", "500"},
      {"label", "list", "-w"},
      {"browse", "docs/guide.md", "--blame"},
      {"licenses", "NAME", "--license", "MIT"},
      {"skill", "install", "o/g/r", "--scope", "global"},
      {"skill", "update"},
      {"workspace", "stop", "-p", "1", "--sn", "2"},
      {"issue", "download"},
      {"issue", "list", "--limit", "4294967295"},
      {"issue", "assignees", "set", "5"},
      {"pr", "labels", "set", "5"},
      {"pr", "list", "--sort=-created_at"},
      {"group", "member", "list", "G", "-L", "0"},
      {"group", "settings", "update", "G", "--hide-members", "7"},
      {"registry", "tag", "provenance", "docker", "-r", "g/r", "-n", "app", "-t", "1.0.0"},
      {"registry", "member", "add", "g/r", "alice", "--role", "owner"},
      {"knowledge", "query", "-q", "x", "--score-threshold", "1e-3"},
      {"repo", "settings", "push-limit", "set", "--max-push-number", "4294967295"},
      {"download", "-c", "+8"},
      {"issue", "list", "-a", "-"},
      {"issue", "edit", "5", "-p", "-1P"},
      {"group", "settings", "update", "G", "--npc-price-limit", "-5"},
  };
  for (auto& l : lines) {
    ParseOutcome out = parse(tree(), argv_of(l));
    EXPECT_TRUE(out.ok()) << joined(l) << "\n" << out.text;
    // Only an accepted line goes on to extract_cli, so a refusal is reported once, by the check
    // above.
    if (out.ok()) EXPECT_NO_THROW(extract_cli(out.matches)) << joined(l);
  }
}

// A line that stops at a group, or has no words at all, counts as an error with exit status 2, so
// a script can notice that nothing was run.
TEST(DefsParse, BareLinesAnswerWithHelp) {
  for (auto words : {std::vector<std::string>{}, std::vector<std::string>{"registry", "tag"},
                     std::vector<std::string>{"ext", "registry"}, std::vector<std::string>{"commit", "annotation"}}) {
    ParseOutcome out = parse(tree(), argv_of(words));
    EXPECT_EQ(out.status, ParseStatus::Error) << joined(words);
    EXPECT_EQ(out.exit_code(), 2) << joined(words);
  }
}

}  // namespace
}  // namespace quarn::cli
