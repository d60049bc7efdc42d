// The tree a run parses against builds in full only the top-level groups its
// words name; every command line must parse to the same outcome as against
// the whole tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/commands/root_command.h"
#include "cli/tree/parser.h"

namespace quarn::cli {
namespace {

// The parse results as text: the chosen path with every argument's values.
void describe(const Matches& m, std::string& out) {
  for (const auto& [id, e] : m.args) {
    out += id + "=";
    for (const auto& v : e.values) out += v + ",";
    out += std::to_string(static_cast<int>(e.source)) + ";";
  }
  for (const auto& w : m.external) out += "ext:" + w + ";";
  if (m.sub) {
    out += " > " + m.sub_name + " ";
    describe(*m.sub, out);
  }
}

std::string outcome_text(const Command& root, std::vector<std::string> args) {
  args.insert(args.begin(), "quarnctl");
  auto o = parse(root, args);
  std::string t = std::to_string(static_cast<int>(o.status)) + "/" + std::to_string(static_cast<int>(o.error)) + "\n" +
                  o.text + "\n";
  for (const auto& p : o.path) t += p + "/";
  if (o.ok()) describe(o.matches, t);
  return t;
}

TEST(RootForWords, ParsesEveryCommandLineAsTheWholeTree) {
  const Command whole = build_root_command();
  const std::vector<std::vector<std::string>> lines = {
      {"api", "/user"},
      {"--repo", "g/r", "repo", "view", "--json"},
      {"--repo", "api", "repo", "view"},  // a group's word as an option value
      {"ext", "list"},                    // an alias
      {"repo"},                           // a group alone: its help as an error
      {"repo", "nosuch"},
      {"rpeo", "view"},  // a near miss: the suggestion names a stub
      {"--json"},        // no command: the root's help as an error
      {"help", "repo", "view"},
      {"help", "nosuch"},
      {"pr", "edit", "1", "--help"},
      {"pr", "update", "1"},  // a hidden alias below the group
      {"hello", "a", "b"},    // no group: an external command
      {"issue", "list", "--nosuch"},
      {"version"},
  };
  for (const auto& line : lines) {
    std::string joined;
    for (const auto& w : line) joined += w + " ";
    EXPECT_EQ(outcome_text(build_root_command_for(line), line), outcome_text(whole, line)) << joined;
  }
}

// What a root-level page or error shows of an entry is the same whether the
// entry is built in full or not; an entry is built only when a word names it.
TEST(RootForWords, OnlyTheNamedGroupsAreBuiltAndTheOthersShowTheSame) {
  const Command whole = build_root_command();
  const Command pruned = build_root_command_for({"--repo", "g/r", "extensions", "list"});
  ASSERT_EQ(pruned.subcommands.size(), whole.subcommands.size());
  for (std::size_t i = 0; i < whole.subcommands.size(); ++i) {
    const Command& full = whole.subcommands[i];
    const Command& light = pruned.subcommands[i];
    SCOPED_TRACE(full.name);
    EXPECT_EQ(light.name, full.name);
    EXPECT_EQ(light.about, full.about);
    EXPECT_EQ(light.long_about, full.long_about);
    EXPECT_EQ(light.visible_aliases, full.visible_aliases);
    EXPECT_EQ(light.hidden_aliases, full.hidden_aliases);
    EXPECT_EQ(light.hidden, full.hidden);
    if (full.name == "extension") EXPECT_EQ(light.subcommands.size(), full.subcommands.size());
    else EXPECT_TRUE(light.subcommands.empty() && light.args.empty());
  }
}

}  // namespace
}  // namespace quarn::cli
