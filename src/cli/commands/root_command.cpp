/*
 * Puts the command tree together from two tables that run in parallel: kTopLevelEntries holds the
 * words, and kTopLevelBuilders holds the function that defines each one. A position found in one
 * table is used as an index into the other, so their order must agree, and a compile-time check
 * enforces this. The full tree calls each builder. The reduced tree calls only the builders of
 * entries that the given words name and puts a top_level_command in the other places, under the
 * same global options and root settings.
 */
#include "cli/commands/root_command.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "build_info.h"
#include "cli/commands/definitions.h"
#include "cli/kit/top_level.h"
#include "cli/kit/version_text.h"

namespace quarn::cli {

namespace {

struct TopLevelBuilder {
  std::string_view word;
  Command (*build)();
};

// Each entry's builder, in the order of the entry table.
constexpr std::array<TopLevelBuilder, kTopLevelCount> kTopLevelBuilders{{
    {"alias", define_alias},
    {"api", define_api},
    {"auth", define_auth},
    {"badge", define_badge},
    {"browse", define_browse},
    {"info", define_info},
    {"doctor", define_doctor},
    {"build", define_build},
    {"config", define_config},
    {"completion", define_completion},
    {"version", define_version},
    {"issue", define_issue},
    {"pr", define_pull},
    {"release", define_release},
    {"repo", define_repo},
    {"asset", define_asset},
    {"commit", define_commit},
    {"download", define_download},
    {"gpg-key", define_gpg_key},
    {"label", define_label},
    {"licenses", define_licenses},
    {"knowledge", define_knowledge},
    {"mission", define_mission},
    {"npc", define_npc},
    {"registry", define_registry},
    {"group", define_group},
    {"extension", define_extension},
    {"skill", define_skill},
    {"user", define_user},
    {"workspace", define_workspace},
}};

// Being constexpr, this runs while compiling, so a misplaced row stops the build instead of
// running another entry's builder. A row missing at the end leaves an empty word in the last slot,
// which doesn't match a real entry word either.
constexpr bool builders_follow_the_table() {
  for (std::size_t i = 0; i < kTopLevelCount; ++i)
    if (kTopLevelBuilders[i].word != kTopLevelEntries[i].word) return false;
  return true;
}
static_assert(builders_follow_the_table(), "the builders must list the entry table's words in its order");

// Compares addresses, not text: a word and its alias both lead to the same table element. `e` must
// therefore be a reference into kTopLevelEntries; a copy would never match.
bool names_entry(const TopLevelEntry& e, const std::vector<std::string>& words) {
  for (const auto& w : words)
    if (find_top_level_entry(w) == &e) return true;
  return false;
}

// The root; every entry in full, or (with `words`) only those the words name.
Command root_command(const std::vector<std::string>* words) {
  Command root("quarnctl");
  root.add_arg(Arg::option("domain")
                   .long_("domain")
                   .value_name_("DOMAIN")
                   .help_(fmt::format("指定 QUARN 域名，默认 `{}`", ::quarn::build::default_domain))
                   .global_());
  root.add_arg(Arg::option("repo")
                   .long_("repo")
                   .value_name_("REPO")
                   .help_("指定仓库路径，如 `halm/quarnctl/quarnctl`")
                   .global_());
  root.add_arg(Arg::flag("json").long_("json").help_("以 JSON 输出，适合脚本调用").global_());
  root.add_arg(Arg::option("jq")
                   .long_("jq")
                   .value_name_("expr")
                   .help_("使用 mini-jq 表达式筛选 JSON 字段（隐含 --json）")
                   .global_());
  if (!words) {
    // The root is moved in and assigned back, so the global options added above stay on it.
    root = add_top_level_subcommands(std::move(root));
  } else {
    root.subcommands.reserve(kTopLevelCount);
    // Walks the table rather than `words`, so entries keep their table order and a word given
    // twice adds nothing twice.
    for (std::size_t i = 0; i < kTopLevelCount; ++i) {
      const auto& e = kTopLevelEntries[i];
      root.add_sub(names_entry(e, *words) ? kTopLevelBuilders[i].build() : top_level_command(e.word));
    }
  }
  root.subcommand_required = true;
  root.arg_required_else_help = true;
  root.allow_external_subcommands = true;
  root.about = "在命令行中高效管理你的 QUARN 仓库、Issue、PR、Release 等资源";
  root.long_about.clear();
  root.version = cli_version_text();
  root.long_version = cli_long_version_text();
  return root;
}

}  // namespace

Command add_top_level_subcommands(Command root) {
  // Counts the subcommands already present, as the caller may pass a root that has some.
  root.subcommands.reserve(root.subcommands.size() + kTopLevelCount);
  for (const auto& b : kTopLevelBuilders) root.add_sub(b.build());
  return root;
}

// The null pointer means every entry in full. It differs from an empty list, which builds no entry
// in full.
Command build_root_command() { return root_command(nullptr); }

Command build_root_command_for(const std::vector<std::string>& words) { return root_command(&words); }

std::optional<Command> build_top_level_entry(std::string_view word) {
  const TopLevelEntry* e = find_top_level_entry(word);
  if (!e) return std::nullopt;
  // The lookup returns a pointer into the entry table, so subtracting the table's start gives the
  // index. For "api", the second row, the difference is 1 and kTopLevelBuilders[1] calls
  // define_api.
  return kTopLevelBuilders[static_cast<std::size_t>(e - kTopLevelEntries.data())].build();
}

}  // namespace quarn::cli
