/*
 * Builds the help page of one command group as a string, or returns nothing when no page applies.
 * The form taking just a name looks it up in the top-level table, builds a root holding that one
 * entry and hands over to the form taking a tree. That one picks the sectioned page when the group
 * declares help_sections and the generic page otherwise. Both pages append to one string in the
 * same order: head, command rows, inherited options, examples, tail.
 */
#include "cli/subcommand_help.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "cli/commands/root_command.h"
#include "cli/kit/top_level.h"
#include "cli/root_help.h"

namespace quarn::cli {
namespace {

// The pointer returned points into root.subcommands, so it is good while the tree lives and that
// vector is unchanged; an unknown name gives null.
const Command* find_top(const Command& root, std::string_view name) {
  for (const auto& c : root.subcommands)
    if (c.name == name) return &c;
  return nullptr;
}

void inherited_options(std::string& page) {
  page +=
      "继承选项\n"
      "  --repo <REPO>      指定仓库路径\n"
      "  --domain <DOMAIN>  指定 QUARN 域名\n"
      "  --json             JSON 输出\n"
      "  -h, --help         显示帮助\n"
      "\n";
}

void page_head(std::string& page, const Command& cmd) {
  page += cmd.about;
  page += "\n\n用法\n  quarnctl " + cmd.name + " <子命令> [选项]\n\n";
}

void page_tail(std::string& page, std::string_view group, const std::string& docs) {
  page += "了解更多\n  使用 `quarnctl " + std::string(group) + " <子命令> --help` 查看子命令参数。\n";
  page += "  文档：" + docs + "\n\n";
}

// The page of a group with titled sections: each sub-command under the
// section it names, in its rank there; one that names no section of the
// group under "其他命令", in definition order.
std::string sectioned_page(const Command& cmd) {
  const auto& titled = cmd.help_sections;
  // Runs parallel to titled: sections[i] collects the rows printed under titled[i].second.
  std::vector<std::vector<const Command*>> sections(titled.size());
  std::vector<const Command*> extra;
  for (const Command* sub : listed_subcommands(cmd)) {
    // titled.size() stands for "no section matched" and sends the sub-command to extra.
    std::size_t target = titled.size();
    for (std::size_t i = 0; i < titled.size(); ++i)
      if (titled[i].first == sub->section) target = i;
    if (target < titled.size()) sections[target].push_back(sub);
    else extra.push_back(sub);
  }
  // The stable sort keeps definition order among sub-commands of equal rank.
  for (auto& s : sections)
    std::stable_sort(s.begin(), s.end(),
                     [](const Command* a, const Command* b) { return a->section_rank < b->section_rank; });

  std::string page;
  page_head(page, cmd);
  auto rows_of = [](const std::vector<const Command*>& cs) {
    std::vector<HelpRow> rows;
    for (const Command* c : cs) rows.push_back(HelpRow{c->name, c->about});
    return rows;
  };
  // A declared section that received no sub-command is left out, title included.
  for (std::size_t i = 0; i < sections.size(); ++i)
    if (!sections[i].empty()) print_help_section(page, titled[i].second, rows_of(sections[i]));
  if (!extra.empty()) print_help_section(page, "其他命令", rows_of(extra));
  inherited_options(page);
  page += "示例\n";
  for (const auto& line : cmd.help_examples) page += "  $ " + line + "\n";
  page += '\n';
  page_tail(page, cmd.name, docs_group_url(cmd.name));
  return page;
}

std::optional<std::string> generic_page(const Command& root, std::string_view name) {
  const Command* cmd = find_top(root, name);
  if (!cmd) return std::nullopt;
  auto listed = listed_subcommands(*cmd);
  // Also guards listed.front() below, which needs at least one entry.
  if (listed.empty()) return std::nullopt;
  std::string page;
  page_head(page, *cmd);
  std::vector<HelpRow> rows;
  for (const Command* c : listed) rows.push_back(HelpRow{c->name, c->about});
  print_help_section(page, "可用命令", rows);
  inherited_options(page);
  page += "示例\n  $ quarnctl " + cmd->name + " " + listed.front()->name + "\n\n";
  page_tail(page, cmd->name, docs_root_url());
  return page;
}

}  // namespace

std::optional<std::string> render_group_help(const Command& root, std::string_view name, bool bare_word) {
  const Command* cmd = find_top(root, name);
  // An unknown name passes this test with a null cmd and gets its empty answer from generic_page.
  if (bare_word && cmd && !cmd->subcommand_required && !cmd->arg_required_else_help) return std::nullopt;
  if (cmd && !cmd->help_sections.empty()) return sectioned_page(*cmd);
  return generic_page(root, name);
}

std::optional<std::string> render_group_help(std::string_view name, bool bare_word) {
  // Only a top-level word can have a page, and the page needs only its own
  // group: anything else (an extension, an alias, a typo) builds nothing.
  const auto* e = find_top_level_entry(name);
  if (!e) return std::nullopt;
  // This root lives just for the call; the page is a string of its own and keeps no pointer into
  // the tree.
  Command root("quarnctl");
  root.add_sub(*build_top_level_entry(e->word));
  return render_group_help(root, e->word, bare_word);
}

}  // namespace quarn::cli
