/*
 * Pins down the text that render_help and the JSON field helpers produce. The help tests build a
 * small Command or take the shared sample tree, render help for a path of subcommand words, and
 * compare either the whole text or fragments of it. Whole comparisons fix order, padding and blank
 * lines, while fragments tolerate unrelated changes to the tree. The JSON tests pass titled and
 * untitled field sections to the wrapping code and check where lines break.
 */
#include "cli/tree/help.h"

#include <gtest/gtest.h>

#include "cli/tree/json_fields.h"
#include "cli/tree/parser.h"
#include "sample_tree.h"
#include "support/text_compare.h"

namespace quarn::cli {
namespace {

// Mixes listed and hidden items: the flag secret, the alias go and the subcommand quiet must leave
// no trace in the layout expected below, while the alias r must show.
Command tool() {
  Command c("tool");
  c.about = "Tool about";
  c.after_help = "after text";
  c.add_arg(Arg::positional("name").required_().help_("the name"));
  c.add_arg(
      Arg::option("state").short_('s').long_("state").possible({"open", "closed"}).default_("open").help_("state"));
  // The line break in the help text exercises the hanging indent. The second line starts after 23
  // characters: a margin of 2, the 19 of "-s, --state <STATE>" and a gap of 2.
  c.add_arg(Arg::flag("web").long_("web").help_("web\nsecond line"));
  c.add_arg(Arg::flag("secret").long_("secret").hidden_());
  c.add_sub(Command("run").about_("run it").alias("r").hidden_alias("go"));
  c.add_sub(Command("quiet").about_("not listed").hidden_());
  return c;
}

TEST(Help, DefaultLayout) {
  auto c = tool();
  // An empty path renders the command itself. The help subcommand and the -h line come from the
  // renderer, since tool() adds neither.
  EXPECT_TEXT_EQ(render_help(c, {}),
                 "Tool about\n"
                 "\n"
                 "Usage: tool [OPTIONS] <NAME> [COMMAND]\n"
                 "\n"
                 "Commands:\n"
                 "  run   run it [aliases: r]\n"
                 "  help  Print this message or the help of the given subcommand(s)\n"
                 "\n"
                 "Arguments:\n"
                 "  <NAME>  the name\n"
                 "\n"
                 "Options:\n"
                 "  -s, --state <STATE>  state [default: open] [possible values: open, closed]\n"
                 "      --web            web\n"
                 "                       second line\n"
                 "  -h, --help           Print help\n"
                 "\n"
                 "after text\n");
}

TEST(Help, GlobalsAndVersionAtTheRightLevels) {
  auto root = testing::sample_tree();
  auto top = render_help(root, {});
  // Padding follows the widest entry, here "--domain <DOMAIN>" behind its four-character short
  // slot, 21 in total. With margin and gap the help starts after 25 characters, so a longer option
  // in the sample root would break this literal.
  EXPECT_NE(top.find("  -V, --version          Print version\n"), std::string::npos) << top;
  EXPECT_NE(top.find("  ext         extensions [aliases: extension]\n"), std::string::npos) << top;
  // The about text "extensions" is followed by a space, so the closing bracket makes this match an
  // alias list that ends in the hidden name.
  EXPECT_EQ(top.find("extensions]"), std::string::npos);  // hidden alias
  auto list = render_help(root, {"issue", "ls"});
  EXPECT_NE(list.find("      --repo <REPO>"), std::string::npos) << list;
  EXPECT_NE(list.find("      --since <SINCE>    since [aliases: --from]\n"), std::string::npos) << list;
  // Globals are inherited by subcommands but the version flag is not.
  EXPECT_EQ(list.find("--version"), std::string::npos);
  EXPECT_EQ(list.find("--after"), std::string::npos);
  // A command's own `json` replaces the global one.
  auto doctor = render_help(root, {"doctor"});
  EXPECT_NE(doctor.find("own json"), std::string::npos);
  EXPECT_EQ(doctor.find("json help"), std::string::npos);
  // A positional REPO shadows the global --repo.
  auto view = render_help(root, {"repo", "view"});
  EXPECT_EQ(view.find("--repo"), std::string::npos) << view;
  EXPECT_NE(view.find("Usage: quarnctl repo view [OPTIONS] [REPO]\n"), std::string::npos) << view;
}

TEST(Help, EnvAndRequiredInUsage) {
  auto root = testing::sample_tree();
  ::unsetenv("QUARN_TEST_TREE_TOKEN");
  // The token variable is unset just above, so the brackets hold its name and an empty value
  // whatever the caller's environment contains.
  auto create = render_help(root, {"issue", "create"});
  EXPECT_NE(create.find("Usage: quarnctl issue create [OPTIONS] --title <TITLE>\n"), std::string::npos) << create;
  EXPECT_NE(create.find("token [env: QUARN_TEST_TREE_TOKEN=]"), std::string::npos) << create;
  // The draft option declares no possible values; the pair true and false comes from its Bool
  // type.
  EXPECT_NE(create.find("draft [possible values: true, false]"), std::string::npos) << create;
  auto exec = render_help(root, {"ext", "exec"});
  EXPECT_NE(exec.find("Usage: quarnctl ext exec [OPTIONS] <NAME> [ARGS]...\n"), std::string::npos) << exec;
}

TEST(Help, TemplateAndOverriddenUsage) {
  Command c("completion");
  c.about = "about line";
  c.override_usage = "quarnctl completion -s <shell>";
  // The {usage} placeholder expands without the "Usage: " prefix, which lets the template supply
  // its own heading.
  c.help_template = "{about-with-newline}\n用法\n  {usage}\n\n参数\n{options}{after-help}";
  // Ends in two line breaks, yet the rendered text must end in one.
  c.after_help = "\n安装方式\nx\n\n";
  // The value name is printed as given, unlike the uppercased id that stands in when none is set.
  // Hiding the possible values leaves the help column with just "Shell".
  c.add_arg(Arg::option("shell")
                .short_('s')
                .long_("shell")
                .value_name_("string")
                .help_("Shell")
                .possible({"bash"})
                .hide_possible_values_());
  EXPECT_TEXT_EQ(render_help(c, {}),
                 "about line\n\n用法\n  quarnctl completion -s <shell>\n\n参数\n"
                 "  -s, --shell <string>  Shell\n"
                 "  -h, --help            Print help\n"
                 "\n安装方式\nx\n");
  // The overridden usage must reach error messages too, this time with the "Usage: " prefix.
  auto err = parse(c, {"quarnctl completion", "-x"});
  EXPECT_NE(err.text.find("Usage: quarnctl completion -s <shell>\n"), std::string::npos) << err.text;
}

TEST(Help, LongHelpPrefersLongTexts) {
  Command c("t");
  c.about = "short about";
  c.long_about = "long about";
  c.add_arg(Arg::flag("x").long_("x").help_("short x").long_help_("long x"));
  // The third argument picks the long form, the one --help asks for.
  auto s = render_help(c, {}, false);
  auto l = render_help(c, {}, true);
  EXPECT_NE(s.find("short about"), std::string::npos);
  EXPECT_NE(s.find("short x"), std::string::npos);
  // The short form points to --help here because longer texts exist; without them the line is a
  // plain "Print help", as in DefaultLayout.
  EXPECT_NE(s.find("Print help (see more with '--help')"), std::string::npos);
  EXPECT_NE(l.find("long about"), std::string::npos);
  EXPECT_NE(l.find("long x"), std::string::npos);
}

struct FieldsCase {
  std::vector<JsonFieldSection> sections;
  std::string expected;
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

TEST(JsonFieldsHelp, WrapsAtEightyBytes) {
  // With the two-space indent this fills 76 bytes, and ", " brings it to 78. A two-letter field
  // then ends at 80 and stays, a three-letter one would end at 81 and wraps.
  const std::string f74 = repeat('a', 74);
  // Indent, field and ", " already make 80 bytes, so whatever follows has to wrap.
  const std::string f76 = repeat('a', 76);
  // An untitled section indents its fields by two, a titled one puts the title at two and the
  // fields at four. The result has no final line break, and input without any field gives an empty
  // string instead of a lone heading.
  const std::vector<FieldsCase> cases = {
      {{{std::nullopt, {"id", "name", "status"}}}, "JSON 字段（--json）\n  id, name, status"},
      {{{"Issue", {"id", "name", "status"}}}, "JSON 字段（--json）\n  Issue：\n    id, name, status"},
      {{{std::nullopt, {}}, {"Empty", {}}}, ""},
      {{}, ""},
      // Sections without fields leave no title behind.
      {{{"A", {}}, {"B", {"x"}}}, "JSON 字段（--json）\n  B：\n    x"},
      // A first field longer than the width stays on the first line.
      {{{std::nullopt, {repeat('x', 90), "y"}}}, "JSON 字段（--json）\n  " + repeat('x', 90) + ",\n  y"},
      // A line ending exactly at 80 bytes does not wrap: "  " + 74 + ", " + "bc".
      {{{std::nullopt, {f74, "bc"}}}, "JSON 字段（--json）\n  " + f74 + ", bc"},
      {{{std::nullopt, {f74, "bcd"}}}, "JSON 字段（--json）\n  " + f74 + ",\n  bcd"},
      // The trailing ", " of a field counts only without its trailing space.
      {{{std::nullopt, {f74, "b", "c"}}}, "JSON 字段（--json）\n  " + f74 + ", b,\n  c"},
      // Wrapped lines end with the comma, their trailing space removed.
      {{{std::nullopt, {f76, "bc", "d"}}}, "JSON 字段（--json）\n  " + f76 + ",\n  bc, d"},
  };
  for (const auto& c : cases) EXPECT_TEXT_EQ(append_json_fields_help(c.sections), c.expected);
  // The flat variant must give the same text as a single untitled section.
  EXPECT_TEXT_EQ(append_json_fields_help_flat({"id", "name", "status"}), "JSON 字段（--json）\n  id, name, status");
  EXPECT_EQ(append_json_fields_help_flat({}), "");
}

TEST(JsonFieldsHelp, CountsBytesNotColumns) {
  // Titled sections indent by four; the length counts UTF-8 bytes.
  std::string f = repeat('a', 70);
  // Measured in display columns the line would be 4 + 70 + 2 + 4 = 80 and would fit, so the wrap
  // proves that bytes are counted.
  auto out = append_json_fields_help({{"标题", {f, "中文"}}});
  // 4 + 70 + 2 = 76 bytes, plus "中文" (6 bytes) = 82 > 80: wraps.
  EXPECT_TEXT_EQ(out, "JSON 字段（--json）\n  标题：\n    " + f + ",\n    中文");
}

}  // namespace
}  // namespace quarn::cli

namespace quarn::cli {
namespace {

TEST(HelpPossibleValues, LongHelpListsValuesWithTheirHelp) {
  Command c("tool");
  // The third member marks a value as hidden, so raw must be missing from both the short and the
  // long form.
  c.add_arg(Arg::option("format").long_("format").help_("fmt").possible(
      {PossibleValue{"svg", "vector", false, {}}, PossibleValue{"json", "data", false, {}},
       PossibleValue{"raw", "hidden one", true, {}}}));
  auto short_help = render_help(c, {}, false);
  EXPECT_NE(short_help.find("fmt [possible values: svg, json]"), std::string::npos) << short_help;
  auto long_help = render_help(c, {}, true);
  EXPECT_NE(long_help.find("Possible values:"), std::string::npos) << long_help;
  EXPECT_NE(long_help.find("- svg: vector"), std::string::npos) << long_help;
  EXPECT_NE(long_help.find("- json: data"), std::string::npos) << long_help;
  // Searches the whole text, so the hidden value may not surface in any other line either.
  EXPECT_EQ(long_help.find("raw"), std::string::npos) << long_help;
}

}  // namespace
}  // namespace quarn::cli
