// Rules between arguments on the sample tree: which side a conflict names,
// groups whose members may come together, and flags that fall back to an
// environment variable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/tree/extract.h"
#include "cli/tree/parser.h"
#include "sample_tree.h"

namespace quarn::cli {
namespace {

ParseOutcome run(std::vector<std::string> words) {
  static const Command root = testing::sample_tree();
  words.insert(words.begin(), "quarnctl");
  return parse(root, words);
}

const Matches& leaf(const ParseOutcome& out) {
  const Matches* m = &out.matches;
  while (m->sub) m = m->sub.get();
  return *m;
}

// The first line of a parser error.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The argument given first is the one the message starts from, whichever of
// the two declares the conflict (directly or through a group).
TEST(ArgRules, ConflictNamesTheArgumentGivenFirst) {
  struct Case {
    std::vector<std::string> argv;
    std::string message;
  } cases[] = {
      {{"issue", "create", "-t", "x", "--body", "a", "--body-file", "f"},
       "error: the argument '--body <BODY>' cannot be used with '--body-file <BODY_FILE>'"},
      {{"issue", "create", "-t", "x", "--body-file", "f", "--body", "a"},
       "error: the argument '--body-file <BODY_FILE>' cannot be used with '--body <BODY>'"},
      {{"alias", "delete", "--all", "n"}, "error: the argument '--all' cannot be used with '<NAME>'"},
      {{"alias", "delete", "n", "--all"}, "error: the argument '<NAME>' cannot be used with '--all'"},
      {{"group", "set", "--a", "1", "--b", "2"}, "error: the argument '--a <A>' cannot be used with '--b <B>'"},
      {{"group", "set", "--b", "2", "--a", "1"}, "error: the argument '--b <B>' cannot be used with '--a <A>'"},
      {{"group", "set", "--a", "1", "--solo", "--d", "4"},
       "error: the argument '--solo' cannot be used with '--d <D>'"},
      {{"group", "set", "--a", "1", "--c", "3", "--solo"},
       "error: the argument '--c <C>' cannot be used with '--solo'"},
  };
  for (const auto& c : cases) {
    auto out = run(c.argv);
    ASSERT_EQ(out.status, ParseStatus::Error) << ::testing::PrintToString(c.argv);
    EXPECT_EQ(out.error, ParseErrorKind::Conflict) << ::testing::PrintToString(c.argv) << "\n" << out.text;
    EXPECT_EQ(first_line(out.text), c.message) << ::testing::PrintToString(c.argv);
  }
}

// "extra" lets its members come together; "which" does not.
TEST(ArgRules, GroupWithMultipleMembersAllowsThemTogether) {
  auto both = run({"group", "set", "--a", "1", "--c", "3", "--d", "4"});
  ASSERT_TRUE(both.ok()) << both.text;
  EXPECT_EQ(leaf(both).find("c")->values, std::vector<std::string>{"3"});
  EXPECT_EQ(leaf(both).find("d")->values, std::vector<std::string>{"4"});

  // Requiring the group: any one member satisfies it, none does not.
  EXPECT_TRUE(run({"group", "set", "--a", "1", "--tag", "--d", "4"}).ok());
  EXPECT_TRUE(run({"group", "set", "--a", "1", "--c", "3", "--d", "4", "--tag"}).ok());
  auto none = run({"group", "set", "--a", "1", "--tag"});
  EXPECT_EQ(none.error, ParseErrorKind::MissingRequired) << none.text;
  EXPECT_NE(none.text.find("the following required arguments were not provided:\n  <--c <C>|--d <D>>\n"),
            std::string::npos)
      << none.text;
  // An optional group asks for nothing by itself.
  EXPECT_TRUE(run({"group", "set", "--b", "2"}).ok());
}

// A flag with an environment fallback: the words meaning "no" turn it off,
// any other non-empty value turns it on, and an empty variable counts as unset.
TEST(ArgRules, FlagEnvironmentFallback) {
  constexpr const char* kVar = "QUARN_TEST_TREE_NOTIFY";
  struct Case {
    std::optional<std::string> env;
    std::vector<std::string> extra;  // words after the required title
    std::string value;
    ValueSource source;
  } cases[] = {
      {std::nullopt, {}, "false", ValueSource::Default},
      {"", {}, "false", ValueSource::Default},
      {"false", {}, "false", ValueSource::Env},
      {"0", {}, "false", ValueSource::Env},
      {"no", {}, "false", ValueSource::Env},
      {"off", {}, "false", ValueSource::Env},
      {"n", {}, "false", ValueSource::Env},
      {"f", {}, "false", ValueSource::Env},
      {"true", {}, "true", ValueSource::Env},
      {"1", {}, "true", ValueSource::Env},
      {"yes", {}, "true", ValueSource::Env},
      {"anything", {}, "true", ValueSource::Env},
      {"false", {"--notify"}, "true", ValueSource::CommandLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env ? "'" + *c.env + "'" : std::string("unset"));
    if (c.env) ::setenv(kVar, c.env->c_str(), 1);
    else ::unsetenv(kVar);
    std::vector<std::string> argv{"issue", "create", "-t", "T"};
    argv.insert(argv.end(), c.extra.begin(), c.extra.end());
    auto out = run(argv);
    ::unsetenv(kVar);
    ASSERT_TRUE(out.ok()) << out.text;
    Matches m = std::move(*out.matches.sub->sub);
    const auto* e = m.find("notify");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->values, std::vector<std::string>{c.value});
    EXPECT_EQ(e->source, c.source);
    bool notify = c.value != "true";  // the opposite, so that take must set it
    take(m, "notify", notify);
    EXPECT_EQ(notify, c.value == "true");
  }
}

}  // namespace
}  // namespace quarn::cli
