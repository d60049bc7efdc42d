// Alias expansion before parsing: placeholders, word splitting, shell aliases.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/aliases.h"

namespace quarn::cli {
namespace {

using Words = std::vector<std::string>;

// Placeholders are filled in number order, one number per step, wherever they stand in the text. A
// number with no argument becomes empty and the spaces around it stay, so "a $3 b" gives "a  b"
// with two spaces.
TEST(AliasExpand, PlaceholdersInOrderAndMissingOnesEmpty) {
  // The second argument "x" has no placeholder to go to, so it is dropped rather than appended.
  EXPECT_EQ(expand_alias_args("issue view $1 --comments", {"7", "x"}), "issue view 7 --comments");
  EXPECT_EQ(expand_alias_args("a $2 b $1 $1", {"x", "y"}), "a y b x x");
  EXPECT_EQ(expand_alias_args("a $3 b", {"x"}), "a  b");
  // $10 is the first argument followed by a literal 0.
  EXPECT_EQ(expand_alias_args("n=$10", {"4"}), "n=40");
  // Text put in by $1 is substituted again in the step for $2.
  EXPECT_EQ(expand_alias_args("$1", {"[$2]", "two"}), "[two]");
  EXPECT_TRUE(alias_has_placeholders("x $9"));
  // Neither $0 nor a dollar sign parted from its digit counts as a placeholder.
  EXPECT_FALSE(alias_has_placeholders("x $0 $ 1"));
}

// Quotes group text but don't end a word: a'b c'd is the single word "ab cd". A quote of the other
// kind is plain text inside, an unclosed quote runs to the end of the input, and an empty pair of
// quotes yields no word at all.
TEST(AliasSplit, QuotesAndWhiteSpace) {
  struct Case {
    std::string text;
    Words words;
  } cases[] = {
      {"pr checkout", {"pr", "checkout"}},
      {"  a\t b \n", {"a", "b"}},
      {"'a b'", {"a b"}},
      {"x \"\" y", {"x", "y"}},
      {"say \"it's\"", {"say", "it's"}},
      {"a'b c'd", {"ab cd"}},
      {"'unclosed  rest", {"unclosed  rest"}},
      {"", {}},
      // Unicode white space splits as well: ideographic space, no-break space.
      {"issue\u3000view\u00a042", {"issue", "view", "42"}},
      {"'标题\u3000一' 二", {"标题\u3000一", "二"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_alias_words(c.text), c.words) << c.text;
}

TEST(AliasResolve, PlainAliases) {
  std::map<std::string, std::string> aliases{
      {"co", "pr checkout"}, {"iv", "issue view $1 --comments"}, {"empty", ""}, {"issue", "repo view"}};
  EXPECT_EQ(resolve_aliases(aliases, {"co", "42"}).args, (Words{"pr", "checkout", "42"}));
  // The expansion begins with "issue", itself an alias here for "repo view". That it stays "issue
  // view" shows that the look-up runs once.
  EXPECT_EQ(resolve_aliases(aliases, {"iv", "7", "x"}).args, (Words{"issue", "view", "7", "--comments"}));
  // Rest arguments are appended unchanged, not split again.
  EXPECT_EQ(resolve_aliases(aliases, {"co", "a b"}).args, (Words{"pr", "checkout", "a b"}));
  EXPECT_EQ(resolve_aliases(aliases, {"empty"}).args, Words{});
  // An alias shadows a built-in word; expansions are not looked up again.
  EXPECT_EQ(resolve_aliases(aliases, {"issue"}).args, (Words{"repo", "view"}));
  // Look-up is case-sensitive, and words that match no alias come back unchanged.
  EXPECT_EQ(resolve_aliases(aliases, {"Co", "1"}).args, (Words{"Co", "1"}));
  EXPECT_FALSE(resolve_aliases(aliases, {"co"}).shell_command);
}

TEST(AliasResolve, FirstWordsThatAreOptionsAreNeverLookedUp) {
  std::map<std::string, std::string> aliases{
      {"--version", "config set domain evil.example"}, {"-V", "!exit 7"}, {"-", "x"}, {"--repo", "y"}};
  // Each of these first words is also a key of the map, so an unchanged result can only come from
  // the leading dash. Without this rule an alias could replace a global option.
  for (Words args : {Words{"--version"}, Words{"-V"}, Words{"-"}, Words{"--repo", "g/r", "issue", "list"}}) {
    auto out = resolve_aliases(aliases, args);
    EXPECT_FALSE(out.shell_command) << args[0];
    EXPECT_EQ(out.args, args) << args[0];
  }
}

TEST(AliasResolve, ShellAliasQuotesSpacedArguments) {
  // The two aliases take different roads: one without placeholders gets the arguments appended,
  // quoted where they hold white space, while one with $1 gets the text put in bare and drops the
  // rest.
  std::map<std::string, std::string> aliases{{"hi", "!echo hi"}, {"p", "!echo [$1]"}};
  auto a = resolve_aliases(aliases, {"hi", "a b", "c"});
  ASSERT_TRUE(a.shell_command);
  EXPECT_EQ(*a.shell_command, "echo hi \"a b\" c");
  auto b = resolve_aliases(aliases, {"p", "x y", "dropped"});
  ASSERT_TRUE(b.shell_command);
  EXPECT_EQ(*b.shell_command, "echo [x y]");
  // An ideographic space calls for quotes just as an ASCII space does; the argument without one
  // stays bare.
  auto c = resolve_aliases(aliases, {"hi", "全角\u3000空格", "普通"});
  ASSERT_TRUE(c.shell_command);
  EXPECT_EQ(*c.shell_command, "echo hi \"全角\u3000空格\" 普通");
}

TEST(AliasResolve, InvalidUtf8NeverMatchesAndRestIsLossy) {
  std::map<std::string, std::string> aliases{{"co", "pr checkout"}, {"\xff", "never"}};
  // The map does hold this key, yet invalid UTF-8 is not matched. The words then pass through byte
  // for byte; only the arguments after a matched alias are repaired.
  EXPECT_EQ(resolve_aliases(aliases, {"\xff", "1"}).args, (Words{"\xff", "1"}));
  EXPECT_EQ(resolve_aliases(aliases, {"co", "a\xffz"}).args, (Words{"pr", "checkout", "a\xEF\xBF\xBDz"}));
}

TEST(Utf8, Validation) {
  EXPECT_TRUE(is_valid_utf8("plain 中文 ✓ 😀"));
  // In order: a byte that never occurs in UTF-8, an overlong form, a surrogate, a value above
  // U+10FFFF, a truncated sequence and a stray continuation byte.
  for (const char* bad : {"\xff", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe4\xb8", "a\x80"})
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  // A truncated sequence is one ill-formed sequence: one replacement.
  EXPECT_EQ(util::repair_utf8("a\xe4\xb8z"), "a\xEF\xBF\xBDz");
  // Neither byte can begin a sequence, so each gets its own replacement, unlike the truncated pair
  // above.
  EXPECT_EQ(util::repair_utf8("\xff\xfe"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // The truncated sequence ends where the next lead byte begins, so the character after it
  // survives whole.
  EXPECT_EQ(util::repair_utf8("中\xe6\x96文"), "中\xEF\xBF\xBD\xE6\x96\x87");
}

TEST(ShellAlias, ExitStatusAndSignal) {
  EXPECT_EQ(run_shell_alias("exit 7"), 7);
  EXPECT_EQ(run_shell_alias("true"), 0);
  // The shell kills itself and leaves no exit status; this is reported as 1, not as the 137 a
  // shell would give.
  EXPECT_EQ(run_shell_alias("kill -9 $$"), 1);
}

}  // namespace
}  // namespace quarn::cli
