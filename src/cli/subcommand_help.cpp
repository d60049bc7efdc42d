#include "cli/subcommand_help.h"

#include <algorithm>
#include <array>
#include <limits>

#include "cli/root.h"
#include "cli/root_help.h"

namespace quarn::cli {
namespace {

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

std::string tabled_page(const Command& root, const GroupHelp& row) {
  const Command* cmd = find_top(root, row.name);
  if (!cmd) return "错误：找不到命令 `" + std::string(row.name) + "`\n";

  std::vector<std::vector<const Command*>> sections(row.sections.size());
  std::vector<const Command*> extra;
  for (const Command* sub : listed_subcommands(*cmd)) {
    std::size_t target = sections.size();
    for (const auto& [name, key] : row.mapping) {
      if (name != sub->name) continue;
      for (std::size_t i = 0; i < row.sections.size(); ++i)
        if (row.sections[i].first == key) target = i;
      break;
    }
    if (target < sections.size()) sections[target].push_back(sub);
    else extra.push_back(sub);
  }
  for (auto& s : sections)
    std::stable_sort(s.begin(), s.end(), [&](const Command* a, const Command* b) {
      return group_help_rank(row, a->name) < group_help_rank(row, b->name);
    });

  std::string page;
  page_head(page, *cmd);
  auto rows_of = [](const std::vector<const Command*>& cs) {
    std::vector<HelpRow> rows;
    for (const Command* c : cs) rows.push_back(HelpRow{c->name, c->about});
    return rows;
  };
  for (std::size_t i = 0; i < sections.size(); ++i)
    if (!sections[i].empty()) print_help_section(page, row.sections[i].second, rows_of(sections[i]));
  if (!extra.empty()) print_help_section(page, "其他命令", rows_of(extra));
  inherited_options(page);
  page += "示例\n";
  for (auto line : row.examples) {
    page += line;
    page += '\n';
  }
  page += '\n';
  page_tail(page, row.name, docs_group_url(row.name));
  return page;
}

std::optional<std::string> generic_page(const Command& root, std::string_view name) {
  const Command* cmd = find_top(root, name);
  if (!cmd) return std::nullopt;
  auto listed = listed_subcommands(*cmd);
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

const std::vector<GroupHelp>& group_helps() {
  static const std::vector<GroupHelp> rows = {
      {"issue",
       {{"core", "常用命令"}, {"collab", "协作"}, {"tool", "工具"}},
       {{"list", "core"},
        {"status", "core"},
        {"create", "core"},
        {"view", "core"},
        {"edit", "core"},
        {"close", "core"},
        {"reopen", "core"},
        {"mine", "collab"},
        {"comment", "collab"},
        {"activity", "collab"},
        {"assignees", "collab"},
        {"exist", "tool"},
        {"download", "tool"},
        {"properties", "tool"}},
       {"  $ quarnctl issue list", "  $ quarnctl issue list -s closed -l bug",
        "  $ quarnctl issue create -t '修复登录异常'", "  $ quarnctl issue view 42",
        "  $ quarnctl issue close 1,2,3 -c '批量关闭'",
        "  $ quarnctl issue edit 42 -t '新标题' --add-label enhancement"}},
      {"pr",
       {{"core", "常用命令"}, {"review", "协作与审查"}, {"inspect", "查看与操作"}},
       {{"list", "core"},
        {"status", "core"},
        {"create", "core"},
        {"view", "core"},
        {"edit", "core"},
        {"merge", "core"},
        {"close", "core"},
        {"comment", "review"},
        {"review", "review"},
        {"review-comments", "review"},
        {"checks", "review"},
        {"reopen", "inspect"},
        {"commits", "inspect"},
        {"files", "inspect"},
        {"checkout", "inspect"},
        {"assignees", "inspect"},
        {"labels", "inspect"}},
       {"  $ quarnctl pr list", "  $ quarnctl pr create -b main -t '新功能' -B feature-branch",
        "  $ quarnctl pr view 42", "  $ quarnctl pr merge 42 --squash", "  $ quarnctl pr checks 42",
        "  $ quarnctl pr review 42 --approve"}},
      {"repo",
       {{"core", "常用命令"}, {"branch_tag", "分支与标签"}, {"manage", "管理"}},
       {{"list", "core"},       {"create", "core"},         {"view", "core"},         {"edit", "core"},
        {"clone", "core"},      {"delete", "core"},         {"branch", "branch_tag"}, {"tag", "branch_tag"},
        {"fork", "branch_tag"}, {"stars", "manage"},        {"member", "manage"},     {"settings", "manage"},
        {"file", "manage"},     {"contributors", "manage"}, {"code-issue", "manage"}, {"events", "manage"},
        {"security", "manage"}, {"set-default", "manage"},  {"pin", "manage"},        {"rank", "manage"},
        {"search", "manage"},   {"archive", "manage"},      {"unarchive", "manage"},  {"transfer", "manage"},
        {"asset", "manage"},    {"gitignore", "manage"},    {"license", "manage"}},
       {"  $ quarnctl repo list", "  $ quarnctl repo create my-project --public", "  $ quarnctl repo view",
        "  $ quarnctl repo clone halm/quarnctl/quarnctl", "  $ quarnctl repo edit --description '项目描述'",
        "  $ quarnctl repo member list"}},
      {"build",
       {{"core", "常用命令"}, {"ops", "日志与运维"}, {"ai", "AI 用量审计"}},
       {{"list", "core"},
        {"start", "core"},
        {"status", "core"},
        {"stop", "core"},
        {"rerun", "core"},
        {"watch", "core"},
        {"stage", "ops"},
        {"download-log", "ops"},
        {"delete-log", "ops"},
        {"crontab-sync", "ops"},
        {"ai-audit", "ai"},
        {"ai-requests", "ai"},
        {"ai-request", "ai"}},
       {"  $ quarnctl build list", "  $ quarnctl build start -b main -e push", "  $ quarnctl build status <SN>",
        "  $ quarnctl build watch <SN>", "  $ quarnctl build ai-audit <SN> <PIPELINE_ID>",
        "  $ quarnctl build stop <SN>", "  $ quarnctl build rerun <SN>"}},
      {"release",
       {{"core", "常用命令"}, {"asset", "附件管理"}},
       {{"list", "core"},
        {"create", "core"},
        {"view", "core"},
        {"edit", "core"},
        {"delete", "core"},
        {"download", "core"},
        {"latest", "core"},
        {"asset-upload", "asset"},
        {"asset-stats", "asset"},
        {"asset-clean", "asset"},
        {"asset-delete", "asset"}},
       {"  $ quarnctl release list", "  $ quarnctl release create -t v1.0.0 -n 'v1.0.0' -b '首个正式版'",
        "  $ quarnctl release view v1.0.0", "  $ quarnctl release download v1.0.0",
        "  $ quarnctl release upload v1.0.0 dist/*.tar.gz"}},
      {"group",
       {{"core", "常用命令"}, {"manage", "组织管理"}, {"access", "成员与资源"}},
       {{"list", "core"},
        {"show", "core"},
        {"create", "core"},
        {"update", "manage"},
        {"delete", "manage"},
        {"transfer", "manage"},
        {"sub-groups", "manage"},
        {"settings", "manage"},
        {"logo", "manage"},
        {"quota", "access"},
        {"volume", "access"},
        {"member", "access"},
        {"collaborator", "access"}},
       {"  $ quarnctl group list", "  $ quarnctl group show halm", "  $ quarnctl group volume halm",
        "  $ quarnctl group member list halm"}},
      {"user",
       {{"profile", "用户档案"}, {"social", "社交关系"}, {"activity", "用户活动"}},
       {{"me", "profile"},
        {"show", "profile"},
        {"update", "profile"},
        {"emails", "profile"},
        {"followers", "social"},
        {"following", "social"},
        {"starred-repos", "social"},
        {"activities", "activity"},
        {"calendar", "activity"},
        {"activity-detail", "activity"}},
       {"  $ quarnctl user me", "  $ quarnctl user show <USERNAME>", "  $ quarnctl user calendar --year 2026",
        "  $ quarnctl user followers <USERNAME>"}},
      {"auth",
       {{"all", "可用命令"}},
       {{"login", "all"},
        {"status", "all"},
        {"logout", "all"},
        {"switch", "all"},
        {"token", "all"},
        {"refresh", "all"},
        {"setup-git", "all"},
        {"gitcredential", "all"}},
       {"  $ quarnctl auth login", "  $ quarnctl auth status", "  $ quarnctl auth switch", "  $ quarnctl auth token",
        "  $ quarnctl auth logout"}},
  };
  return rows;
}

std::size_t group_help_rank(const GroupHelp& row, std::string_view sub) {
  for (std::size_t i = 0; i < row.mapping.size(); ++i)
    if (row.mapping[i].first == sub) return i;
  return std::numeric_limits<std::size_t>::max();
}

std::optional<std::string> render_group_help(const Command& root, std::string_view name, bool bare_word) {
  if (bare_word) {
    const Command* cmd = find_top(root, name);
    if (cmd && !cmd->subcommand_required && !cmd->arg_required_else_help) return std::nullopt;
  }
  for (const auto& row : group_helps())
    if (row.name == name) return tabled_page(root, row);
  return generic_page(root, name);
}

namespace {

// The entry a word names, by its word or one of its aliases.
const TopLevelEntry* find_entry(std::string_view word) {
  for (const auto& e : top_level_entries()) {
    if (e.word == word) return &e;
    for (auto a : e.visible_aliases)
      if (!a.empty() && a == word) return &e;
  }
  return nullptr;
}

}  // namespace

std::optional<Command> top_level_entry(std::string_view word) {
  // A group page builds its own group rather than the whole tree.
  if (const auto* e = find_entry(word)) return e->build();
  return std::nullopt;
}

std::optional<std::string> render_group_help(std::string_view name, bool bare_word) {
  // Only a top-level word can have a page, and the page needs only its own
  // group: anything else (an extension, an alias, a typo) builds nothing.
  const auto* e = find_entry(name);
  if (!e) return std::nullopt;
  Command root("quarnctl");
  root.add_sub(e->build());
  return render_group_help(root, e->word, bare_word);
}

}  // namespace quarn::cli
