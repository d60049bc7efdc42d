/*
 * Runs command lines through parse against the sample tree and checks the outcome: stored values
 * per command level, canonical names, error kinds with their messages, help and version texts, and
 * typed extraction with take. The helper run supplies the program name, level walks down the
 * nested Matches, and values reads one argument. Most tests are tables of cases fed through these
 * helpers. Two environment variables are shared process state: the tables expect
 * QUARN_TEST_TREE_CLIENT and QUARN_TEST_TREE_TOKEN to be unset, so a test that sets them must
 * unset them again.
 */
#include "cli/tree/parser.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/tree/extract.h"
#include "sample_tree.h"

namespace quarn::cli {
namespace {

using testing::sample_tree;

// Takes the words by value so that it can put the program name in front, as in a real argv. The
// tree is built on the first call and reused by later ones, which is sound because it is const.
ParseOutcome run(std::vector<std::string> words) {
  static const Command root = sample_tree();
  words.insert(words.begin(), "quarnctl");
  return parse(root, words);
}

// Depth 0 is the root, 1 its subcommand, 2 the one below that. The caller must not ask for more
// levels than were matched, since each step dereferences sub. The reference points into m, so the
// outcome has to be kept in a variable.
const Matches& level(const Matches& m, std::size_t depth) {
  const Matches* cur = &m;
  for (std::size_t i = 0; i < depth; ++i) cur = cur->sub.get();
  return *cur;
}

// The marker "<absent>" separates an id without an entry from an entry whose value list is empty,
// and lets tables state absence like any other value.
std::vector<std::string> values(const Matches& m, const std::string& id) {
  auto* e = m.find(id);
  return e ? e->values : std::vector<std::string>{"<absent>"};
}

struct ValueCase {
  std::vector<std::string> argv;
  std::size_t depth;  // level that holds the value
  std::string id;
  std::vector<std::string> expected;
};

TEST(Parser, StoresConvertedValuesPerLevel) {
  // Values stay strings as typed, so "+7" passes the integer check and keeps its sign. In "-wvv"
  // one word sets web and counts verbose to 2. Repeated labels append, and "a,b" is split at the
  // delimiter, giving a, b, c. Once the trailing args may start, "-hx" is passed on whole instead
  // of being read as help. For a global option the value is visible from the root and from the
  // command below, wherever it was given, unless a command declares the same id itself.
  const std::vector<ValueCase> cases = {
      {{"issue", "list"}, 2, "state", {"open"}},
      {{"issue", "list"}, 2, "page", {"1"}},
      {{"issue", "list"}, 2, "web", {"false"}},
      {{"issue", "list"}, 2, "labels", {"<absent>"}},
      {{"issue", "ls", "-s", "closed"}, 2, "state", {"closed"}},
      {{"issue", "list", "-sclosed"}, 2, "state", {"closed"}},
      {{"issue", "list", "--state=closed"}, 2, "state", {"closed"}},
      {{"issue", "list", "--page=3"}, 2, "page", {"3"}},
      {{"issue", "list", "--page", "+7"}, 2, "page", {"+7"}},
      {{"issue", "list", "-wvv"}, 2, "web", {"true"}},
      {{"issue", "list", "-wvv"}, 2, "verbose", {"2"}},
      {{"issue", "list", "-l", "a,b", "--labels", "c"}, 2, "labels", {"a", "b", "c"}},
      {{"issue", "list", "--after", "x"}, 2, "since", {"x"}},
      {{"issue", "list", "--from", "y"}, 2, "since", {"y"}},
      {{"issue", "create", "-t", "T", "--draft", "false"}, 2, "draft", {"false"}},
      {{"issue", "create", "-t", "T"}, 2, "client", {"cid"}},
      {{"download", "--files", "a,b", "--files", "c", "archive"}, 1, "files", {"a", "b", "c"}},
      {{"download", "--files", "a", "archive"}, 2, "git_ref", {"HEAD"}},
      {{"download"}, 1, "concurrency", {"4"}},
      // "=" after a short option only joins it to its value.
      {{"download", "-c=7"}, 1, "concurrency", {"7"}},
      {{"issue", "list", "-s=closed"}, 2, "state", {"closed"}},
      {{"ext", "exec", "foo", "--bar", "-x", "baz"}, 2, "args", {"--bar", "-x", "baz"}},
      {{"ext", "exec", "foo", "--", "--help"}, 2, "args", {"--help"}},
      {{"ext", "exec", "foo", "-hx", "-y"}, 2, "args", {"-hx", "-y"}},
      {{"repo", "view", "--", "-x"}, 2, "repo", {"-x"}},
      {{"group", "set", "--a", "1", "--num", "-5"}, 2, "num", {"-5"}},
      {{"repo", "view", "halm/x"}, 2, "repo", {"halm/x"}},
      // Global options: stored where given, readable from the root and below.
      {{"--repo", "x", "issue", "list"}, 0, "repo", {"x"}},
      {{"--repo", "x", "issue", "list"}, 2, "repo", {"x"}},
      {{"issue", "list", "--repo", "y"}, 0, "repo", {"y"}},
      {{"issue", "--domain", "d", "list"}, 0, "domain", {"d"}},
      {{"issue", "list", "--jq", ".a"}, 0, "jq", {".a"}},
      // A command's own argument with a global's id takes the word itself.
      {{"doctor", "--json"}, 1, "json", {"true"}},
      {{"doctor", "--json"}, 0, "json", {"false"}},
      {{"--json", "doctor"}, 0, "json", {"true"}},
      {{"--json", "doctor"}, 1, "json", {"false"}},
      {{"repo", "view", "halm/x"}, 0, "repo", {"<absent>"}},
  };
  for (const auto& c : cases) {
    auto out = run(c.argv);
    // Stops at the first failed parse, because level relies on the subcommands having been
    // matched.
    ASSERT_TRUE(out.ok()) << ::testing::PrintToString(c.argv) << "\n" << out.text;
    EXPECT_EQ(values(level(out.matches, c.depth), c.id), c.expected) << ::testing::PrintToString(c.argv);
  }
}

TEST(Parser, ChoosesCanonicalSubcommandNames) {
  auto out = run({"extension", "exec", "x"});
  ASSERT_TRUE(out.ok()) << out.text;
  // The stored name is the canonical one, not the typed word, so code that dispatches on sub_name
  // needs no knowledge of aliases.
  EXPECT_EQ(out.matches.sub_name, "ext");
  EXPECT_EQ(out.matches.sub->sub_name, "exec");
  auto hidden = run({"extensions", "exec", "x"});
  ASSERT_TRUE(hidden.ok());
  EXPECT_EQ(hidden.matches.sub_name, "ext");
  // The path starts below the root and also has aliases resolved.
  EXPECT_EQ(run({"issue", "ls"}).path, (std::vector<std::string>{"issue", "list"}));
}

TEST(Parser, OptionalSubcommandBesideOptions) {
  auto none = run({"download", "--files", "a"});
  ASSERT_TRUE(none.ok()) << none.text;
  // The root has matched download, so its sub exists, while the empty name one level down says
  // that download itself got no subcommand.
  EXPECT_TRUE(none.matches.sub->sub_name.empty());
  auto lfs = run({"download", "lfs-link", "abc"});
  ASSERT_TRUE(lfs.ok()) << lfs.text;
  EXPECT_EQ(values(level(lfs.matches, 2), "oid"), std::vector<std::string>{"abc"});
}

TEST(Parser, KeepsExternalWords) {
  // The tree has no foo, but its root accepts external subcommands. The words after the name are
  // kept unparsed, which is why "--b" raises no error.
  auto out = run({"foo", "a", "--b", "c"});
  ASSERT_TRUE(out.ok()) << out.text;
  EXPECT_EQ(out.matches.sub_name, "foo");
  ASSERT_TRUE(out.matches.sub);
  EXPECT_EQ(out.matches.sub->external, (std::vector<std::string>{"a", "--b", "c"}));
  // Options in front of the external name still belong to the root and are parsed normally.
  auto alone = run({"--repo", "r", "foo"});
  ASSERT_TRUE(alone.ok());
  EXPECT_EQ(alone.matches.sub_name, "foo");
  EXPECT_TRUE(alone.matches.sub->external.empty());
  EXPECT_EQ(values(alone.matches, "repo"), std::vector<std::string>{"r"});
}

TEST(Parser, SourcesOfValues) {
  ::unsetenv("QUARN_TEST_TREE_TOKEN");
  ::setenv("QUARN_TEST_TREE_CLIENT", "from-env", 1);
  // The client variable is set just above and competes with the default "cid"; the title comes
  // from the command line, and body has neither a default nor a variable.
  auto out = run({"issue", "create", "-t", "T"});
  ASSERT_TRUE(out.ok()) << out.text;
  auto& m = level(out.matches, 2);
  // The environment ranks above the default but is recorded as its own source, so callers can tell
  // the two apart.
  EXPECT_EQ(m.find("client")->source, ValueSource::Env);
  EXPECT_EQ(m.find("client")->values, std::vector<std::string>{"from-env"});
  EXPECT_EQ(m.find("title")->source, ValueSource::CommandLine);
  EXPECT_FALSE(m.present("body"));
  ::unsetenv("QUARN_TEST_TREE_CLIENT");
  // An environment value satisfies a requirement.
  ::setenv("QUARN_TEST_TREE_TOKEN", "tok", 1);
  // The skip flag requires token. The same words without the variable are expected to fail with
  // MissingRequired in the error table below.
  auto env_ok = run({"issue", "create", "-t", "T", "--skip"});
  EXPECT_TRUE(env_ok.ok()) << env_ok.text;
  ::unsetenv("QUARN_TEST_TREE_TOKEN");
}

// One rejected command line. Each string in contains must occur somewhere in the message, so a
// case can pin the whole text or just the part that matters.
struct ErrorCase {
  std::vector<std::string> argv;
  ParseErrorKind kind;
  std::vector<std::string> contains;
};

TEST(Parser, RejectsWithTheParsersMessages) {
  // Closing lines of a usage error, appended where a case compares the message to its end.
  const std::string more = "\n\nFor more information, try '--help'.\n";
  // Several cases come in pairs that show where a word is refused. "-L -1" lacks a value, because
  // a word starting with a dash is not taken as one unless the option allows negative numbers,
  // whereas "-c=-1" is joined to its option and fails in the integer check. Page accepts 1 to 100,
  // so 0 is out of range, while the twenty-digit number already fails to fit the type. Options of
  // download are unknown after archive, since they are not global. Invalid UTF-8 is refused even
  // among the words of an external command.
  const std::vector<ErrorCase> cases = {
      {{"issue", "list", "--bogus"},
       ParseErrorKind::UnknownArgument,
       {"error: unexpected argument '--bogus' found\n\nUsage: quarnctl issue list [OPTIONS]" + more}},
      {{"issue", "list", "--stat", "open"},
       ParseErrorKind::UnknownArgument,
       {"\n\n  tip: a similar argument exists: '--state'\n\nUsage:"}},
      {{"issue", "list", "-z"}, ParseErrorKind::UnknownArgument, {"unexpected argument '-z' found"}},
      {{"issue", "lst"},
       ParseErrorKind::InvalidSubcommand,
       {"error: unrecognized subcommand 'lst'\n", "tip: a similar subcommand exists: 'list'",
        "Usage: quarnctl issue [OPTIONS] <COMMAND>"}},
      {{"issue", "list", "--page", "x"},
       ParseErrorKind::InvalidValue,
       {"error: invalid value 'x' for '--page <N>': invalid digit found in string\n"}},
      {{"issue", "list", "--page", "0"}, ParseErrorKind::InvalidValue, {"'--page <N>': 0 is not in 1..=100"}},
      {{"issue", "list", "--page", "99999999999999999999"},
       ParseErrorKind::InvalidValue,
       {"number too large to fit in target type"}},
      {{"issue", "list", "--page", ""}, ParseErrorKind::InvalidValue, {"cannot parse integer from empty string"}},
      {{"issue", "list", "-L", "300"}, ParseErrorKind::InvalidValue, {"300 is not in 0..=255"}},
      {{"issue", "list", "-L", "-1"}, ParseErrorKind::MissingValue, {"a value is required for '--limit <LIMIT>'"}},
      {{"download", "-c", "-1"}, ParseErrorKind::MissingValue, {"a value is required for '--concurrency"}},
      {{"download", "-c=-1"}, ParseErrorKind::InvalidValue, {"invalid digit found in string"}},
      {{"issue", "list", "-s", "Open"},
       ParseErrorKind::InvalidValue,
       {"invalid value 'Open' for '--state <STATE>'\n  [possible values: open, closed]\n",
        "tip: a similar value exists: 'open'"}},
      {{"issue", "create"},
       ParseErrorKind::MissingRequired,
       {"error: the following required arguments were not provided:\n  --title <TITLE>\n\nUsage: quarnctl issue create "
        "[OPTIONS] --title <TITLE>"}},
      {{"issue", "create", "-t", "x", "--body", "a", "--body-file", "f"},
       ParseErrorKind::Conflict,
       {"error: the argument '--body <BODY>' cannot be used with '--body-file <BODY_FILE>'"}},
      {{"alias", "delete", "--all", "n"}, ParseErrorKind::Conflict, {"'--all' cannot be used with '<NAME>'"}},
      {{"issue", "create", "-t", "x", "--skip"},
       ParseErrorKind::MissingRequired,
       {"not provided:\n  --token <TOKEN>\n"}},
      {{"issue", "create", "-t", "x", "--draft", "yes"},
       ParseErrorKind::InvalidValue,
       {"invalid value 'yes' for '--draft <DRAFT>'\n  [possible values: true, false]"}},
      {{"issue", "list", "--page"},
       ParseErrorKind::MissingValue,
       {"error: a value is required for '--page <N>' but none was supplied"}},
      {{"issue", "list", "--page", "--web"}, ParseErrorKind::MissingValue, {"a value is required for '--page <N>'"}},
      {{"issue", "list", "--web=1"}, ParseErrorKind::UnexpectedValue, {"unexpected value '1' for '--web' found"}},
      {{"issue", "list", "-s", "open", "--state", "closed"},
       ParseErrorKind::ArgumentRepeated,
       {"the argument '--state <STATE>' cannot be used multiple times"}},
      {{"--json"},
       ParseErrorKind::MissingSubcommand,
       {"error: 'quarnctl' requires a subcommand but one was not provided\n  [subcommands: issue, doctor, repo, "
        "download, ext, alias, group, completion, help]"}},
      {{"group", "set"}, ParseErrorKind::MissingRequired, {"not provided:\n  <--a <A>|--b <B>>"}},
      {{"group", "set", "--a", "1", "--b", "2"}, ParseErrorKind::Conflict, {"'--a <A>' cannot be used with '--b <B>'"}},
      {{"group", "set", "--a", "1", "--month", "2020"},
       ParseErrorKind::InvalidValue,
       {"invalid value '2020' for '--month <MONTH>': expected YYYY-MM"}},
      {{"download", "archive", "--files", "a"},
       ParseErrorKind::UnknownArgument,
       {"unexpected argument '--files' found"}},
      {{"repo", "view", "--repo", "x"}, ParseErrorKind::UnknownArgument, {"unexpected argument '--repo' found"}},
      {{"repo", "view", "a", "b"}, ParseErrorKind::UnknownArgument, {"unexpected argument 'b' found"}},
      {{"repo", "view", "--", "a", "b"}, ParseErrorKind::UnknownArgument, {"unexpected argument 'b' found"}},
      {{"repo", "view", "-x"}, ParseErrorKind::UnknownArgument, {"tip: to pass '-x' as a value, use '-- -x'"}},
      {{"completion", "-s", "Bash"},
       ParseErrorKind::InvalidValue,
       {"invalid value 'Bash' for '--shell <string>'", "Usage: quarnctl completion -s <shell>\n"}},
      {{"issue", "-V"}, ParseErrorKind::UnknownArgument, {"unexpected argument '-V' found"}},
      {{"issue", "list", "\xff\xfe"}, ParseErrorKind::InvalidUtf8, {"invalid UTF-8 was detected"}},
      {{"issue", "list", "--state", "\xc3"}, ParseErrorKind::InvalidUtf8, {"invalid UTF-8 was detected"}},
      {{"x\x80y"}, ParseErrorKind::InvalidUtf8, {"invalid UTF-8 was detected"}},
      {{"foo", "ok", "\xff"}, ParseErrorKind::InvalidUtf8, {"invalid UTF-8 was detected"}},
  };
  for (const auto& c : cases) {
    auto out = run(c.argv);
    // A case that parses successfully ends the test here, as it would have no error to compare.
    ASSERT_EQ(out.status, ParseStatus::Error) << ::testing::PrintToString(c.argv);
    EXPECT_EQ(out.error, c.kind) << ::testing::PrintToString(c.argv) << "\n" << out.text;
    // Every rejected case must give exit code 2, whatever its kind.
    EXPECT_EQ(out.exit_code(), 2);
    for (auto& s : c.contains) EXPECT_NE(out.text.find(s), std::string::npos) << out.text << "\n--- wanted:\n" << s;
  }
}

TEST(Parser, BareGroupAnswersWithItsHelpAsError) {
  // The text is ordinary help, but the status is Error, so a script that forgot the subcommand
  // does not see success.
  auto out = run({"issue"});
  EXPECT_EQ(out.status, ParseStatus::Error);
  EXPECT_EQ(out.error, ParseErrorKind::HelpOnMissing);
  // rfind with position 0 can match just at the start, which makes this a prefix test.
  EXPECT_EQ(out.text.rfind("manage issues\n\nUsage: quarnctl issue [OPTIONS] <COMMAND>\n", 0), 0u) << out.text;
  // Here the parser gets nothing but the program name. A single option such as "--json" is enough
  // to turn the answer into MissingSubcommand, as the error table shows.
  auto empty = run({});
  EXPECT_EQ(empty.error, ParseErrorKind::HelpOnMissing);
  EXPECT_EQ(empty.text.rfind("sample root\n\nUsage: quarnctl [OPTIONS] <COMMAND>\n", 0), 0u) << empty.text;
}

TEST(Parser, HelpAndVersion) {
  // The short flag prints version and the long one long_version, each after the program name.
  auto v = run({"-V"});
  EXPECT_EQ(v.status, ParseStatus::Version);
  EXPECT_EQ(v.text, "quarnctl 1.2.0 (abc1234 2026-01-01)\n");
  EXPECT_EQ(v.exit_code(), 0);
  EXPECT_EQ(run({"--version"}).text, "quarnctl 1.2.0 (abc1234 2026-01-01)\ntarget: test\n");

  // Arguments before the help flag are parsed first and do not prevent the help.
  auto h = run({"issue", "list", "--web", "-h"});
  EXPECT_EQ(h.status, ParseStatus::Help);
  EXPECT_EQ(h.text.rfind("list issues\n\nUsage: quarnctl issue list [OPTIONS]\n", 0), 0u) << h.text;
  // Help of the deepest command reached when the flag was seen.
  EXPECT_EQ(run({"issue", "-h", "list"}).text.rfind("manage issues\n", 0), 0u);
  // The help sub-command at any level, aliases resolved.
  EXPECT_EQ(run({"help", "issue", "ls"}).text, run({"issue", "list", "--help"}).text);
  EXPECT_EQ(run({"issue", "help", "list"}).text, run({"issue", "list", "--help"}).text);
  auto bad = run({"help", "issue", "nope"});
  EXPECT_EQ(bad.status, ParseStatus::Error);
  EXPECT_NE(bad.text.find("unrecognized subcommand 'nope'"), std::string::npos);
  // Help stays help before a trailing argument has started.
  EXPECT_EQ(run({"ext", "exec", "foo", "-h"}).status, ParseStatus::Help);
  // The word x has started the trailing args, so "-h" is now passed on as a value. In the line
  // before, foo only filled the name.
  EXPECT_EQ(run({"ext", "exec", "foo", "x", "-h"}).status, ParseStatus::Matched);
  // An error seen before the help flag wins.
  EXPECT_EQ(run({"issue", "list", "--bogus", "-h"}).status, ParseStatus::Error);
}

TEST(Parser, FormatsExtractionErrorsWithTheUsageLine) {
  auto root = sample_tree();
  // The path is given with the alias ls, and the usage line must still show list.
  EXPECT_EQ(format_usage_error(root, {"issue", "ls"}, "the subcommand 'x' wasn't recognized"),
            "error: the subcommand 'x' wasn't recognized\n\nUsage: quarnctl issue list [OPTIONS]\n\n"
            "For more information, try '--help'.\n");
  // The last argument turns on styling, seen by the start of a terminal escape sequence. An empty
  // path means the root.
  EXPECT_NE(format_usage_error(root, {}, "m", true).find("\x1b["), std::string::npos);
}

TEST(Parser, ResultsFeedExtraction) {
  auto out = run({"issue", "ls", "-l", "a,b", "--page", "5", "-w", "-L", "255"});
  ASSERT_TRUE(out.ok()) << out.text;
  ASSERT_EQ(out.matches.sub_name, "issue");
  ASSERT_EQ(out.matches.sub->sub_name, "list");
  // The list level, two steps below the root.
  Matches& m = *out.matches.sub->sub;
  std::string state;
  // The starting values differ from the expected ones, so a take that writes nothing would be
  // noticed.
  int64_t page = 0;
  std::vector<std::string> labels;
  bool web = false;
  std::optional<uint8_t> limit;
  take(m, "state", state);
  take(m, "page", page);
  take(m, "labels", labels);
  take(m, "web", web);
  take(m, "limit", limit);
  // State was not given on the command line; extraction sees the default like any other value.
  EXPECT_EQ(state, "open");
  EXPECT_EQ(page, 5);
  EXPECT_EQ(labels, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(web);
  // 255 is the largest value a uint8_t holds, so it checks the upper edge of both the range and
  // the conversion.
  EXPECT_EQ(limit, std::optional<uint8_t>(255));
}

TEST(Parser, Similarity) {
  // The same pair must produce the "similar subcommand" tip in the error table, so a change in
  // scoring can affect messages too.
  EXPECT_GT(similarity("lst", "list"), 0.8);
  EXPECT_LT(similarity("page", "assignee"), 0.8);
  EXPECT_LT(similarity("zzz", "list"), 0.7);
  EXPECT_DOUBLE_EQ(similarity("same", "same"), 1.0);
}

}  // namespace
}  // namespace quarn::cli
