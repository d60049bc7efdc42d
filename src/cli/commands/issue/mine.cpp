// quarnctl issue mine
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <set>
#include <utility>

#include <fmt/format.h>

#include "api/client/special.h"
#include "api/ops/issues.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/shared/issue_output.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/concurrent.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

// Shows the issues that concern the current user, in one of two views. The global view asks the
// user-wide endpoint and merges created and assigned issues across repositories. The local view
// asks the current repository for assigned and authored issues, labels each with its relation to
// the user, and then tries the group's feedback repository. Both views fetch their two lists at
// once through the same helper. A global flag or a creation date picks the global view.
struct MineArgs {
  bool global = false;
  std::string state = "open";
  std::optional<std::string> filter;
  std::int64_t limit = 30;
  std::optional<std::string> created_after;
  std::optional<std::string> created_before;
};

constexpr const char* kNothing = "没有找到与我相关的 Issue\n";

// Runs both list calls at once; the first one's failure wins over the second's.
template <class F>
auto both(F&& call) {
  // The callable gets 0 or 1 to tell which list is wanted and may run on two threads at once, so
  // it must not change shared state.
  auto r = util::map_concurrent(std::vector<int>{0, 1}, 2, std::forward<F>(call));
  // Both results have to be checked before they are dereferenced below.
  for (auto& x : r)
    if (!x) std::rethrow_exception(x.error());
  return std::pair{std::move(*r[0]), std::move(*r[1])};
}

void run_global(Context& ctx, const MineArgs& a) {
  const api::ApiClient& c = ctx.client();
  api::ListUserIssuesQuery q{.page = 1,
                             .page_size = std::min<std::int64_t>(a.limit, api::kPageSize),
                             .state = a.state,
                             .created_time_begin = a.created_after,
                             .created_time_end = a.created_before};
  std::vector<api::UserIssue> issues;
  // A chosen filter needs a single request and no merging, as there is no second list to overlap
  // with.
  if (a.filter) {
    q.filter = a.filter;
    issues = api::list_user_issues(c, q);
  } else {
    auto [created, assigned] = both([&](int i) {
      // Each call works on its own copy, because both set `filter` and run at the same time.
      api::ListUserIssuesQuery qq = q;
      qq.filter = std::string(i == 0 ? "created" : "assigned");
      return api::list_user_issues(c, qq);
    });
    // One entry per (repository path, number); a missing number is a key
    // value of its own: unlike any text, "" included, and like another
    // missing number.
    std::set<std::pair<std::string, std::optional<std::string>>> seen;
    // Created issues come first, so an issue found in both lists keeps its place among the created
    // ones and the assigned copy is skipped.
    for (auto* list : {&created, &assigned})
      for (auto& is : *list) {
        const std::string path = is.repo && is.repo->path ? *is.repo->path : std::string();
        // Numbers repeat between repositories, so the path is part of the key: number 7 in two
        // repositories gives two entries.
        if (!seen.insert({path, is.number}).second) continue;
        // The key was copied into the set beforehand, so moving the issue out does not disturb
        // later lookups.
        issues.push_back(std::move(is));
      }
  }
  if (issues.empty()) {
    ctx.err().print(kNothing);
    return;
  }
  if (ctx.json()) {
    core::print_json(ctx, issues);
    return;
  }
  ctx.err().print(fmt::format("\nShowing {} {} issues across all repositories\n\n", issues.size(), a.state));
  tui::Table t({tui::table_column_flex("REPO", 16), tui::table_column("ID", 7), tui::table_column_flex("TITLE", 20),
                tui::table_column_flex("LABELS", 6), tui::table_column("UPDATED", 14)});
  for (const auto& is : issues)
    tui::table_add_row(t, {is.repo && is.repo->path ? *is.repo->path : std::string("-"),
                           is.number && !is.number->empty() ? "#" + *is.number : std::string("-"),
                           is.title.value_or(""), is.labels ? shared::labels_cell(is.labels) : std::string("-"),
                           shared::format_relative_time(is.last_acted_at)});
  print_table(ctx, t);
}

// One line of the local table. `relation` is `->ME` for assigned, `ME->` for authored and `ME->ME`
// for both.
struct Row {
  std::string number;
  std::string title;
  std::string relation;
};

void run_local(Context& ctx) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  // Fetched first, because both list queries filter by this name.
  const std::string me = api::get_current_user(c).username;
  // Builds a fresh query on each call and sets just one of the two user filters; setting both
  // would ask for one narrowed list instead of two separate ones.
  auto query = [&](bool assigned) {
    api::ListIssuesQuery q{.page = 1, .page_size = api::kPageSize, .state = std::string("open")};
    if (assigned) q.assignees = me;
    else q.authors = me;
    return q;
  };
  // Index 0 is the assigned list, which must match the order of the names on the left.
  auto [assigned, authored] = both([&](int i) { return api::list_issues(c, repo, query(i == 0)); });
  std::vector<Row> rows;
  for (const auto& is : assigned) rows.push_back({is.number.value_or(""), is.title.value_or(""), "->ME"});
  for (const auto& is : authored) {
    const std::string n = is.number.value_or("");
    // Matches by number to merge the lists. With 3 and 5 assigned and 5 and 9 authored, the rows
    // become 3 `->ME`, 5 `ME->ME` and 9 `ME->`. Issues without a number share the empty text and
    // so match each other.
    auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.number == n; });
    if (it != rows.end()) it->relation = "ME->ME";
    else rows.push_back({n, is.title.value_or(""), "ME->"});
  }
  if (rows.empty()) {
    ctx.err().print(kNothing);
    return;
  }
  if (ctx.json()) {
    // Rows hold three texts only, so the JSON is built again from the full issues, assigned first
    // and each number once.
    std::vector<api::Issue> all;
    std::set<std::string> seen;
    for (auto* list : {&assigned, &authored})
      for (const auto& is : *list)
        if (seen.insert(is.number.value_or("")).second) all.push_back(is);
    core::print_json(ctx, all);
    // Leaves before the feedback lookup, so the JSON covers the current repository alone.
    return;
  }
  auto table = [] {
    return tui::Table({tui::table_column("ID", 12), tui::table_column_flex("TITLE", 20), tui::table_column("TYPE", 8)});
  };
  tui::Table t = table();
  for (const auto& r : rows) tui::table_add_row(t, {"#" + r.number, r.title, r.relation});
  print_table(ctx, t);

  // The group's feedback repository, best effort: nothing is said when it
  // cannot be asked.
  const auto slash = repo.rfind('/');
  // Cuts at the last slash, so `a/b/c` leads to `a/b/feedback`. A path without a slash has no
  // group to look in.
  if (slash == std::string::npos) return;
  const std::string feedback = repo.substr(0, slash) + "/feedback";
  try {
    // A second client with the same addresses and token, but tied to the feedback repository.
    const api::ApiClient fc = api::create_api_client(c.base_url, c.web_url, c.token, feedback);
    // Asks for assigned issues only, which is why the relation below is fixed.
    const auto got = api::list_issues(fc, feedback, query(true));
    tui::Table ft = table();
    for (const auto& is : got)
      tui::table_add_row(ft, {"feedback#" + is.number.value_or(""), is.title.value_or(""), "->ME"});
    print_table(ctx, ft);
  } catch (const Error&) {}
}

void run(Context& ctx, const MineArgs& a) {
  // The dates force the global view because `run_local` receives no options at all; state, filter
  // and limit have no effect there either.
  if (a.global || a.created_after || a.created_before) run_global(ctx, a);
  else run_local(ctx);
}

}  // namespace

// The help lists two sets of JSON fields because the views print different records: `UserIssue`
// for the global one and `Issue` for the local one.
Command mine_command() {
  return Cmd<MineArgs>("mine", run)
      .section_("collab", 1)
      .about_("列出与我相关的 Issue")
      .after_help_(append_json_fields_help({JsonFieldSection{"跨仓库[]", keys_of<api::UserIssue>()},
                                            JsonFieldSection{"当前仓库[]", keys_of<api::Issue>()}}))
      .arg(&MineArgs::global,
           flag("global", "跨仓库查询：调用 `/user/issues`，列出整个平台上和我相关的 Issue")
               .short_('g')
               .long_help_("跨仓库查询：调用 `/user/issues`，列出整个平台上和我相关的 Issue\n\n不带 `--global` "
                           "时仍走「当前仓库 + 同组织 feedback 仓库」的本地视图。"))
      .arg(&MineArgs::state,
           opt("state", "STATE", "状态过滤（open/closed），默认 open。仅在 `--global` 模式下生效（本地模式固定 open）")
               .short_('s')
               .possible({"open", "closed"})
               .default_("open"))
      .arg(&MineArgs::filter,
           opt("filter", "FILTER",
               "Filter 过滤（created/assigned）。仅在 `--global` 模式下生效； 不传时并行查 created + assigned "
               "并合并去重，与本地 `mine` 的「从我 / 到我」语义一致")
               .short_('f')
               .possible({"created", "assigned"}))
      .arg(&MineArgs::limit,
           u32_opt("limit", "LIMIT", "最大数量。仅在 `--global` 模式下生效（本地模式固定 100 条 / 仓库）",
                   DefaultConst::U32_30)
               .short_('L'))
      .arg(&MineArgs::created_after,
           opt("created-after", "DATE", "只列出在指定日期（YYYY-MM-DD）之后创建的 Issue；自动使用跨仓库视图"))
      .arg(&MineArgs::created_before,
           opt("created-before", "DATE", "只列出在指定日期（YYYY-MM-DD）之前创建的 Issue；自动使用跨仓库视图"));
}

}  // namespace quarn::cli::issue
