/*
 * Renders the root help page as plain text, from the entry table or from a built command tree.
 * Both overloads of render_root_help reduce their source to Listed rows and hand them to
 * render_page. That sorts the rows into sections by their place in kRootHelpCommands, then adds
 * the aliases, global options and examples.
 */
#include "cli/root_help.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "build_info.h"
#include "cli/kit/top_level.h"

namespace quarn::cli {
namespace {

// The numeric value serves as an index into render_page's sections, so the order here must match
// the rows of kRootHelpCategories.
enum class Category { Core, Repository, Platform, Extension, Utility };

// Order within a category is the order on the page. A listed command without a row here still
// appears, under the closing "其他命令" section.
constexpr std::array<std::pair<std::string_view, Category>, 30> kRootHelpCommands{{
    {"auth", Category::Core},
    {"issue", Category::Core},
    {"pr", Category::Core},
    {"repo", Category::Core},
    {"release", Category::Core},
    {"build", Category::Core},
    {"npc", Category::Core},
    {"browse", Category::Core},
    {"info", Category::Core},
    {"badge", Category::Repository},
    {"label", Category::Repository},
    {"commit", Category::Repository},
    {"download", Category::Repository},
    {"asset", Category::Repository},
    {"group", Category::Platform},
    {"registry", Category::Platform},
    {"knowledge", Category::Platform},
    {"mission", Category::Platform},
    {"workspace", Category::Platform},
    {"user", Category::Platform},
    {"gpg-key", Category::Platform},
    {"extension", Category::Extension},
    {"skill", Category::Extension},
    {"alias", Category::Utility},
    {"api", Category::Utility},
    {"config", Category::Utility},
    {"completion", Category::Utility},
    {"doctor", Category::Utility},
    {"licenses", Category::Utility},
    {"version", Category::Utility},
}};

constexpr std::array<std::pair<Category, std::string_view>, 5> kRootHelpCategories{{
    {Category::Core, "核心命令"},
    {Category::Repository, "仓库命令"},
    {Category::Platform, "平台命令"},
    {Category::Extension, "扩展与生态"},
    {Category::Utility, "配置与工具"},
}};

// What the page needs of one listed command.
struct Listed {
  // Views, not copies: the entry table or command tree behind them must outlive the rendering.
  std::string_view name;
  std::string_view about;
  std::vector<std::string_view> visible_aliases;
};

HelpRow row_of(const Listed& c) { return HelpRow{std::string(c.name), std::string(c.about)}; }

std::string render_page(const std::vector<Listed>& listed);

}  // namespace

// Counts bytes, which equal screen columns only for ASCII names such as those in the table.
std::size_t help_name_width(std::string_view name) { return name.size(); }

// The rank is the position in the table, "auth" giving 0 and "badge" 9; an unknown name gets the
// largest size_t, which sorts last.
std::size_t root_help_rank(std::string_view name) {
  for (std::size_t i = 0; i < kRootHelpCommands.size(); ++i)
    if (kRootHelpCommands[i].first == name) return i;
  return std::numeric_limits<std::size_t>::max();
}

// The pointers lead into cmd.subcommands, so they hold only while cmd lives and that vector is
// unchanged.
std::vector<const Command*> listed_subcommands(const Command& cmd) {
  std::vector<const Command*> out;
  for (const auto& c : cmd.subcommands)
    if (!c.hidden && c.name != "help") out.push_back(&c);
  return out;
}

// Ends in a slash, which docs_group_url relies on when it appends its path.
std::string docs_root_url() { return std::string("https://docs.") + ::quarn::build::default_domain + "/"; }
std::string docs_group_url(std::string_view group) { return docs_root_url() + "commands/" + std::string(group) + "/"; }

void print_help_section(std::string& page, std::string_view title, const std::vector<HelpRow>& rows) {
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, help_name_width(r.name));
  page += title;
  page += '\n';
  for (const auto& r : rows) {
    page += "  ";
    page += r.name;
    // Pads to the longest name plus two spaces: with "release" as the longest, "pr" is followed by
    // 7 + 2 - 2 = 7 spaces.
    page.append(width + 2 - help_name_width(r.name), ' ');
    page += r.description;
    page += '\n';
  }
  page += '\n';
}

std::string render_root_help() {
  // From the entry table alone: the page needs no argument of any command.
  std::vector<Listed> listed;
  listed.reserve(top_level_entries().size());
  for (const auto& e : top_level_entries()) {
    Listed l{e.word, e.about, {}};
    // Blank aliases are dropped, else the alias section would show rows without a name.
    for (auto a : e.visible_aliases)
      if (!a.empty()) l.visible_aliases.push_back(a);
    listed.push_back(std::move(l));
  }
  return render_page(listed);
}

// Hidden commands and "help" are left out here by listed_subcommands, whereas the table overload
// takes every entry.
std::string render_root_help(const Command& root) {
  std::vector<Listed> listed;
  for (const Command* c : listed_subcommands(root))
    listed.push_back(Listed{c->name, c->about, {c->visible_aliases.begin(), c->visible_aliases.end()}});
  return render_page(listed);
}

namespace {

std::string render_page(const std::vector<Listed>& listed) {
  // Sections and extra point into listed, which stays untouched until the page is done.
  std::array<std::vector<const Listed*>, kRootHelpCategories.size()> sections;
  std::vector<const Listed*> extra;
  for (const Listed& c : listed) {
    auto rank = root_help_rank(c.name);
    // This check has to come before the table lookup below, as the "not found" rank is no valid
    // index.
    if (rank == std::numeric_limits<std::size_t>::max()) {
      extra.push_back(&c);
      continue;
    }
    sections[static_cast<std::size_t>(kRootHelpCommands[rank].second)].push_back(&c);
  }
  // Makes the page follow the table whatever order the commands came in: "pr" (2) before "auth"
  // (0) is swapped. Commands in extra keep their incoming order.
  for (auto& s : sections)
    std::stable_sort(s.begin(), s.end(), [](const Listed* a, const Listed* b) {
      return root_help_rank(a->name) < root_help_rank(b->name);
    });

  std::string page;
  page += "在命令行中高效管理你的 QUARN 仓库、Issue、PR、Release 等资源。\n";
  page += "\n用法\n  quarnctl <命令> [<子命令>] [选项]\n\n";
  for (std::size_t i = 0; i < kRootHelpCategories.size(); ++i) {
    // print_help_section writes its title even for no rows, so empty sections are skipped here.
    if (sections[i].empty()) continue;
    std::vector<HelpRow> rows;
    for (const Listed* c : sections[i]) rows.push_back(row_of(*c));
    print_help_section(page, kRootHelpCategories[i].second, rows);
  }
  if (!extra.empty()) {
    std::vector<HelpRow> rows;
    for (const Listed* c : extra) rows.push_back(row_of(*c));
    print_help_section(page, "其他命令", rows);
  }

  // One row per alias, so a command with two aliases appears twice; the width is taken over all of
  // them to align the arrows.
  std::vector<std::pair<std::string_view, std::string_view>> aliases;
  std::size_t alias_width = 0;
  for (const Listed& c : listed)
    for (auto a : c.visible_aliases) {
      aliases.emplace_back(a, c.name);
      alias_width = std::max(alias_width, a.size());
    }
  if (!aliases.empty()) {
    page += "命令别名\n";
    for (auto [alias, name] : aliases) {
      page += "  ";
      page += alias;
      page.append(alias_width + 2 - alias.size(), ' ');
      page += "→ ";
      page += name;
      page += '\n';
    }
    page += '\n';
  }

  page +=
      "全局选项\n"
      "  --repo <REPO>      指定仓库路径\n"
      "  --domain <DOMAIN>  指定 QUARN 域名\n"
      "  --json             JSON 输出\n"
      "  --jq <EXPR>        mini-jq 字段筛选（隐含 --json）\n"
      "  -h, --help         显示帮助\n"
      "  -V, --version      显示版本\n"
      "\n"
      "示例\n"
      "  $ quarnctl auth login\n"
      "  $ quarnctl --repo halm/quarnctl/quarnctl issue list\n"
      "  $ quarnctl browse 217  # 自动区分 Issue 或 PR\n"
      "  $ quarnctl release list --json\n"
      "\n"
      "了解更多\n"
      "  使用 `quarnctl <命令> --help` 查看该命令的参数（含选项与位置参数）。\n";
  // Added apart from the fixed text above because the address depends on the build's default
  // domain.
  page += "  文档：" + docs_root_url() + "\n\n";
  return page;
}

}  // namespace

}  // namespace quarn::cli
