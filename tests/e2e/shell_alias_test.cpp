// Aliases from the configuration file, expanded before parsing.
#include <gtest/gtest.h>

#include <string>

#include "support/run_cli.h"

namespace {

using quarn::test::run_cli;
using quarn::test::TempHome;

// Runs the built program on a temporary home and checks what an alias turns the command line into.
// SetUp writes one table for the fixture's tests; a test that needs other aliases calls
// home.config again before its runs. A value that begins with "!" is a shell script, while other
// values take the place of the words typed. The ShellAliasConfig tests make their own TempHome
// because they need tables that the fixture does not hold.
class ShellAlias : public ::testing::Test {
 protected:
  void SetUp() override {
    home.config(
        "[aliases]\n"
        "v = \"version\"\n"
        "pair = \"!echo [$1] [$2]\"\n"
        "fail = \"!exit 5\"\n"
        "args = \"!printf '%s|'\"\n"
        "killed = \"!kill -9 $$\"\n"
        "ext = \"no-$1-ext --x\"\n"
        "rest = \"plainext\"\n"
        "nothing = \"\"\n"
        "version = \"!exit 4\"\n"
        "quoted = \"'two words' tail\"\n");
  }
  TempHome home;
};

TEST_F(ShellAlias, PlainAliasReplacesTheWords) {
  auto r = run_cli({"v"}, home.env());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, run_cli({"--version"}, home.env()).out);
}

TEST_F(ShellAlias, PlaceholdersAndAppendedArguments) {
  // $1 is substituted and the rest argument is dropped.
  auto a = run_cli({"ext", "foo", "dropped"}, home.env());
  EXPECT_EQ(a.exit_code, 1);
  // With foo for $1 the words become no-foo-ext --x. The first names no command, so it is looked
  // up as an extension.
  EXPECT_EQ(a.err, "错误: extension 'quarn-no-foo-ext' 未安装；请用 'quarnctl ext install quarn-no-foo-ext' 安装\n\n");
  // Without placeholders the rest arguments follow the expansion unchanged.
  auto b = run_cli({"quoted", "x y"}, home.env());
  EXPECT_EQ(b.exit_code, 1);
  // The quotes inside the alias hold "two words" together as the first word, and its space
  // survives into the extension's name.
  EXPECT_NE(b.err.find("'quarn-two words'"), std::string::npos) << b.err;
}

TEST_F(ShellAlias, ShellAliasesRunThroughSh) {
  auto pair = run_cli({"pair", "a b"}, home.env());
  EXPECT_EQ(pair.exit_code, 0);
  // "a b" arrives whole as $1, and the missing $2 is empty.
  EXPECT_EQ(pair.out, "[a b] []\n");
  auto args = run_cli({"args", "a b", "c"}, home.env());
  // printf repeats '%s|' for each argument it gets, so the output shows where one ends.
  EXPECT_EQ(args.out, "a b|c|");
  EXPECT_EQ(run_cli({"fail"}, home.env()).exit_code, 5);
  // $$ is the alias's own shell. Its death by signal 9 comes back as plain 1, not 137.
  EXPECT_EQ(run_cli({"killed"}, home.env()).exit_code, 1);
  // An alias named like a built-in command wins over it.
  EXPECT_EQ(run_cli({"version"}, home.env()).exit_code, 4);
}

// An expansion to no words is refused with 2, unlike a bare run, which prints the root help with
// 0.
TEST_F(ShellAlias, EmptyExpansionLeavesTheParserNothing) {
  auto r = run_cli({"nothing"}, home.env());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err, "");
}

TEST_F(ShellAlias, HelpAndMovedCommandsCannotBeOverridden) {
  // Status 9 would show that one of these aliases had run.
  home.config("[aliases]\npull = \"!exit 9\"\nhelp = \"!exit 9\"\n");
  EXPECT_EQ(run_cli({"pull"}, home.env()).exit_code, 2);
  EXPECT_EQ(run_cli({"help"}, home.env()).exit_code, 0);
}

// A hand-written alias named like an option is never expanded: the option
// keeps its meaning and nothing the alias says runs.
TEST(ShellAliasConfig, OptionLikeNamesAreNeverExpanded) {
  TempHome home;
  // The alias for --version would rewrite this very file, so its text is kept for the comparison
  // at the end.
  const std::string text =
      "[aliases]\n\"--version\" = \"config set domain evil.example\"\n\"-V\" = \"!exit 7\"\n\"--help\" = \"!exit 7\"\n";
  home.config(text);
  auto v = run_cli({"--version"}, home.env());
  EXPECT_EQ(v.exit_code, 0) << v.err;
  EXPECT_TRUE(v.out.starts_with("quarnctl ")) << v.out;
  EXPECT_EQ(run_cli({"-V"}, home.env()).exit_code, 0);
  EXPECT_EQ(run_cli({"--help"}, home.env()).exit_code, 0);
  EXPECT_EQ(home.read(".quarn/config.toml"), text) << "the domain was not rewritten";
}

TEST(ShellAliasConfig, BrokenConfigurationMeansNoAliases) {
  TempHome home;
  // The table header lacks its closing bracket, so the file is not valid TOML.
  home.config("[aliases\nv = \"!exit 3\"\n");
  auto r = run_cli({"--version"}, home.env());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with("quarnctl "));
}

}  // namespace
