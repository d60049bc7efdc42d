// The definitions carry the texts and defaults the handlers rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "cli/commands/root_command.h"
#include "cli/kit/top_level.h"
#include "cli/kit/value_enums.h"

namespace quarn::cli {
namespace {

// Checks the command definitions directly, without parsing a line: texts, defaults, hints and the
// rules that hold across the whole tree. Each test builds its own root, then either looks up
// single entries with sub and arg or visits the commands with a recursive walk that carries the
// path for its failure messages. Both lookups throw when a name is missing, which fails the test
// with that name. They return references into the tree, so the root must stay alive as long as the
// results are used.
const Command& sub(const Command& c, std::string_view word) {
  const Command* s = c.find_sub(word);
  if (!s) throw std::runtime_error("no sub-command " + std::string(word) + " under " + c.name);
  return *s;
}

// Searches by id, not by the option's spelling, and looks only at the arguments declared on this
// command. Global options of the root are not found through a sub-command.
const Arg& arg(const Command& c, std::string_view id) {
  for (auto& a : c.args)
    if (a.id == id) return a;
  throw std::runtime_error("no argument " + std::string(id) + " on " + c.name);
}

TEST(DefsTree, TopLevelEntriesInOrderWithTheirTexts) {
  Command root = build_root_command();
  // Stops here when the count is off, as the comparison below goes by position and would report
  // shifted names instead of the real cause.
  ASSERT_EQ(root.subcommands.size(), 30u);
  for (std::size_t i = 0; i < top_level_entries().size(); ++i)
    EXPECT_EQ(root.subcommands[i].name, top_level_entries()[i].word);
  // Together these settle what the root does with a missing or unknown command: a bare line gets
  // help, and an unknown word is passed on as an external command.
  EXPECT_TRUE(root.subcommand_required);
  EXPECT_TRUE(root.arg_required_else_help);
  EXPECT_TRUE(root.allow_external_subcommands);
  EXPECT_EQ(root.about, "在命令行中高效管理你的 QUARN 仓库、Issue、PR、Release 等资源");

  struct Case {
    const char* word;
    const char* about;
    // Compared as a whole list, so order counts and an extra alias fails too. An empty list
    // asserts that the command has none.
    std::vector<std::string> aliases;
  };
  const Case cases[] = {
      {"api", "调用 QUARN `OpenAPI`", {}},
      {"build", "查看与触发构建", {"run"}},
      {"pr", "管理 Pull Request", {}},
      {"gpg-key", "管理 GPG 密钥", {}},
      {"extension", "管理 CLI 扩展插件", {"ext", "extensions"}},
      {"skill", "管理 AI agent skills", {"skills"}},
      {"workspace", "管理云端工作区", {}},
  };
  for (auto& c : cases) {
    const Command& s = sub(root, c.word);
    EXPECT_EQ(s.about, c.about) << c.word;
    EXPECT_EQ(s.visible_aliases, c.aliases) << c.word;
  }
}

TEST(DefsTree, GlobalOptionsOnTheRoot) {
  Command root = build_root_command();
  // The loop below indexes the first four arguments, so they must exist. Others may follow them.
  ASSERT_GE(root.args.size(), 4u);
  const char* ids[] = {"domain", "repo", "json", "jq"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(root.args[i].id, ids[i]);
    EXPECT_TRUE(root.args[i].global) << ids[i];
    // Zero means no short name. The letters stay free for the commands, as with -r on workspace
    // list.
    EXPECT_EQ(root.args[i].short_name, 0) << ids[i];
    // Without a default, a stored value can only come from the user.
    EXPECT_TRUE(root.args[i].default_values.empty()) << ids[i];
  }
  EXPECT_EQ(root.args[2].kind, ArgKind::Flag);
  EXPECT_EQ(root.args[3].value_name, "expr");
  EXPECT_NE(root.version.find('('), std::string::npos);
  // Counts line breaks, so a line added to or dropped from the long version text fails here.
  EXPECT_EQ(std::count(root.long_version.begin(), root.long_version.end(), '\n'), 4);
}

// A command that only holds sub-commands asks for one and answers alone
// with its help.
TEST(DefsTree, GroupsRequireASubcommand) {
  Command root = build_root_command();
  // A std::function held by name, because the lambda has to call itself. The path is passed by
  // value, so each branch extends its own copy.
  std::function<void(const Command&, std::string)> walk = [&](const Command& c, std::string path) {
    // A command with an action of its own can run without a sub-command, so only pure groups are
    // held to the rule.
    if (!c.subcommands.empty() && !c.action) {
      EXPECT_TRUE(c.subcommand_required) << path;
      EXPECT_TRUE(c.arg_required_else_help) << path;
    }
    for (auto& s : c.subcommands) walk(s, path + " " + s.name);
  };
  for (auto& s : root.subcommands) walk(s, s.name);
}

// The commands that take over a global id must declare it as an argument of their own, with the
// kind and short name they need.
TEST(DefsTree, CommandsWithOwnIdsOfGlobalOptions) {
  Command root = build_root_command();
  EXPECT_EQ(arg(sub(root, "doctor"), "json").kind, ArgKind::Flag);
  EXPECT_EQ(arg(sub(root, "api"), "jq").kind, ArgKind::Option);
  EXPECT_EQ(arg(sub(sub(root, "workspace"), "list"), "repo").short_name, 'r');
  EXPECT_FALSE(arg(sub(root, "doctor"), "json").global);
}

// The sets are created anew for each command, so siblings may reuse a letter, while two arguments
// of one command may not.
TEST(DefsTree, ArgumentIdsAreUniquePerCommand) {
  Command root = build_root_command();
  std::function<void(const Command&, std::string)> walk = [&](const Command& c, std::string path) {
    // -h/--help belong to the parser on every command.
    std::set<std::string> ids, longs{"help"};
    std::set<char> shorts{'h'};
    for (auto& a : c.args) {
      EXPECT_TRUE(ids.insert(a.id).second) << path << ": " << a.id;
      // Arguments without a long name are skipped; otherwise two positionals would collide on the
      // empty string.
      if (!a.long_name.empty()) EXPECT_TRUE(longs.insert(a.long_name).second) << path << ": --" << a.long_name;
      if (a.short_name) EXPECT_TRUE(shorts.insert(a.short_name).second) << path << ": -" << a.short_name;
    }
    for (auto& s : c.subcommands) walk(s, path + " " + s.name);
  };
  walk(root, "quarnctl");
}

// Every default must survive the argument's own conversion: a default outside
// its range or list of words would make the parser reject a line that gives
// nothing at all.
TEST(DefsTree, DefaultsFitTheirOwnValueRules) {
  Command root = build_root_command();
  std::function<void(const Command&, std::string)> walk = [&](const Command& c, std::string path) {
    for (auto& a : c.args) {
      for (auto& d : a.default_values) {
        // Names the command, argument and default in each failure below, which the bare checks
        // would not show.
        SCOPED_TRACE(path + " " + a.id + "=" + d);
        switch (a.type) {
          case ValueType::U8:
          case ValueType::U16:
          case ValueType::U32:
          case ValueType::U64:
          case ValueType::USize: {
            uint64_t v = 0;
            auto [p, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
            // The number must use up the whole text: "30x" would convert to 30 but stop before the
            // end. A failed ASSERT leaves only this call of walk, so the rest of this command and
            // its children are skipped while its siblings are still checked.
            ASSERT_TRUE(ec == std::errc() && p == d.data() + d.size());
            if (a.max) EXPECT_LE(v, *a.max);
            if (a.min) EXPECT_GE(static_cast<int64_t>(v), *a.min);
            break;
          }
          case ValueType::I32:
          case ValueType::I64: {
            int64_t v = 0;
            auto [p, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
            ASSERT_TRUE(ec == std::errc() && p == d.data() + d.size());
            if (a.min) EXPECT_GE(v, *a.min);
            // The upper limit is unsigned. A default of -1 would turn into 18446744073709551615 in
            // the cast and fail, so negative values are left to the lower limit alone.
            if (a.max && v >= 0) EXPECT_LE(static_cast<uint64_t>(v), *a.max);
            break;
          }
          case ValueType::Enum: {
            bool found = false;
            // The default has to equal a listed word exactly, including case.
            for (auto& pv : a.possible_values) found = found || pv.name == d;
            EXPECT_TRUE(found);
            break;
          }
          default: break;
        }
        // A check answers with something that tests true when it rejects a word, so false means
        // the default is accepted.
        if (a.check) EXPECT_FALSE(a.check(d));
      }
    }
    for (auto& s : c.subcommands) walk(s, path + " " + s.name);
  };
  walk(root, "quarnctl");
}

// A command may take over a global option only under the same id, so that
// the word keeps one meaning.
TEST(DefsTree, OwnArgumentsShadowGlobalsOnlyUnderTheSameId) {
  Command root = build_root_command();
  std::function<void(const Command&, std::string)> walk = [&](const Command& c, std::string path) {
    // Compares the spelling first and then the id. The walk starts below the root, because the
    // root is where these four are declared.
    for (auto& a : c.args)
      for (const char* g : {"domain", "repo", "json", "jq"})
        if (a.long_name == g) EXPECT_EQ(a.id, g) << path;
    for (auto& s : c.subcommands) walk(s, path + " " + s.name);
  };
  for (auto& s : root.subcommands) walk(s, s.name);
}

// Builds two separate trees to show that computed defaults do not depend on which build produced
// them.
TEST(DefsTree, ComputedDefaultsAreStableAcrossBuilds) {
  Command a = build_root_command();
  Command b = build_root_command();
  // Compares addresses, not texts: repeated calls must return the same stored string.
  EXPECT_EQ(&default_text(DefaultConst::U64_7200), &default_text(DefaultConst::U64_7200));
  EXPECT_EQ(default_text(DefaultConst::U64_7200), "7200");
  EXPECT_EQ(default_text(DefaultConst::OAuthClientId), "aphep_zro");
  EXPECT_EQ(default_text(DefaultConst::U8_5), "5");
  EXPECT_EQ(default_text(DefaultConst::False), "false");
  // Returns a copy of the argument, since auto drops the reference that arg gives back.
  auto cid = [](const Command& r) { return arg(sub(sub(r, "auth"), "login"), "client_id"); };
  EXPECT_EQ(cid(a).default_values, cid(b).default_values);
  EXPECT_EQ(cid(a).default_values, std::vector<std::string>{"aphep_zro"});
  // The tree holds the variable's name next to the built-in default, so the variable's value is
  // not part of the definition.
  EXPECT_EQ(cid(a).env, "OAUTH2_CLIENT_ID");
  EXPECT_EQ(arg(sub(a, "download"), "concurrency").default_values, std::vector<std::string>{"4"});
  EXPECT_EQ(arg(sub(sub(a, "label"), "list"), "limit").default_values, std::vector<std::string>{"30"});
}

TEST(DefsTree, EnumerationsListTheirWordsInOrder) {
  Command root = build_root_command();
  const Arg& format = arg(sub(sub(root, "badge"), "get"), "format");
  ASSERT_EQ(format.possible_values.size(), 2u);
  EXPECT_EQ(format.possible_values[0].name, "svg");
  EXPECT_EQ(format.possible_values[1].name, "json");
  EXPECT_FALSE(format.possible_values[0].help.empty());
  // The null pointer carries no data; its type tells the call which enumeration is meant.
  EXPECT_EQ(value_enum_from_word("not-planned", static_cast<CloseReason*>(nullptr)), CloseReason::NotPlanned);
  // Matching is exact: neither an underscore for the hyphen nor a capital letter is forgiven.
  EXPECT_FALSE(value_enum_from_word("not_planned", static_cast<CloseReason*>(nullptr)));
  EXPECT_FALSE(value_enum_from_word("Squash", static_cast<MergeStyle*>(nullptr)));
  EXPECT_EQ(value_enum_word(AssetKind::Img), "img");
}

// What shell completion offers for path-like values: an explicit hint where
// one is declared, otherwise whatever the value type implies.
TEST(DefsTree, PathArgumentsCarryTheirCompletionHints) {
  struct Case {
    std::vector<std::string_view> path;
    std::string_view id;
    ValueHint hint;
    ValueType type;
  };
  // Text arguments need an explicit hint to complete as paths. The skill rows have none and rely
  // on their Path type instead, so changing that type would also change what completion offers.
  const Case cases[] = {
      {{"alias", "import"}, "file", ValueHint::FilePath, ValueType::Path},
      {{"gpg-key", "add"}, "key_file", ValueHint::FilePath, ValueType::Path},
      {{"badge", "get"}, "output", ValueHint::FilePath, ValueType::Text},
      {{"asset", "upload"}, "file_path", ValueHint::FilePath, ValueType::Text},
      {{"asset", "download"}, "output", ValueHint::AnyPath, ValueType::Text},
      {{"asset", "pr-files"}, "output", ValueHint::AnyPath, ValueType::Text},
      {{"download"}, "local_dir", ValueHint::DirPath, ValueType::Text},
      {{"download", "archive"}, "output", ValueHint::AnyPath, ValueType::Text},
      {{"skill", "install"}, "dir", ValueHint::None, ValueType::Path},
      {{"skill", "update"}, "dir", ValueHint::None, ValueType::Path},
      {{"skill", "remove"}, "dir", ValueHint::None, ValueType::Path},
      {{"skill", "init"}, "dir", ValueHint::None, ValueType::Path},
  };
  Command root = build_root_command();
  for (auto& c : cases) {
    // A pointer, because it moves down one command per word, which a reference could not do.
    const Command* cmd = &root;
    std::string where;
    for (auto w : c.path) {
      cmd = &sub(*cmd, w);
      where += " " + std::string(w);
    }
    const Arg& a = arg(*cmd, c.id);
    EXPECT_EQ(a.hint, c.hint) << where << " " << c.id;
    EXPECT_EQ(a.type, c.type) << where << " " << c.id;
  }
}

TEST(DefsTree, CompletionUsesItsOwnUsageAndTemplate) {
  Command root = build_root_command();
  const Command& c = sub(root, "completion");
  EXPECT_EQ(c.override_usage, "quarnctl completion -s <shell>");
  // The placeholders in braces are compared as literal text; nothing is filled in at this point.
  EXPECT_EQ(c.help_template, "{about-with-newline}\n用法\n  {usage}\n\n参数\n{options}{after-help}");
  const Arg& shell = arg(c, "shell");
  EXPECT_TRUE(shell.hide_possible_values);
  ASSERT_EQ(shell.possible_values.size(), 5u);
  EXPECT_EQ(shell.possible_values[3].name, "powershell");
}

TEST(DefsTree, JsonFieldBlocksUnderHelp) {
  Command root = build_root_command();
  const std::string& user = sub(sub(root, "info"), "user").after_help;
  // rfind limited to position 0 tests for a prefix, so the block has to open the text and not
  // merely occur in it.
  EXPECT_EQ(user.rfind("JSON 字段（--json）\n  address, ", 0), 0u) << user;
  EXPECT_NE(user.find("social_mp_qrcode"), std::string::npos);
  const std::string& tags = sub(sub(sub(root, "registry"), "tag"), "list").after_help;
  // The leading line break and the exact indent tie the heading to the start of a line, with its
  // fields one step further in.
  EXPECT_NE(tags.find("\n  顶层：\n    cargo, composer"), std::string::npos) << tags;
  EXPECT_NE(tags.find("\n  pypi[]：\n"), std::string::npos);
  // A command without a field block must leave this text empty.
  EXPECT_TRUE(sub(sub(root, "label"), "delete").after_help.empty());
}

}  // namespace
}  // namespace quarn::cli
