// quarnctl pr view
#include <string>

#include <future>
#include <vector>
#include "cli/commands/pull/common.h"
#include "cli/kit/def_helpers.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/pulls.h"
#include "cli/commands/shared/issue_output.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct ViewArgs {
  std::string number;
  bool web = false;
  bool comments = false;
  bool reviews = false;
};

// An optional list: empty when not asked for or when its request failed.
template <class F>
auto optional_list(bool wanted, F&& fetch) {
  using List = decltype(fetch());
  if (!wanted) return std::future<List>();
  return std::async(std::launch::async, [fetch = std::forward<F>(fetch)]() -> List {
    try {
      return fetch();
    } catch (const std::exception&) {
      return {};
    }
  });
}

template <class List>
List take(std::future<List>& f) {
  return f.valid() ? f.get() : List{};
}

std::string state_text(const api::Pull& p) {
  if (pull_is_merged(p.is_merged, p.mergeable_state))
    return p.is_force_merged.value_or(false) ? "已合并（强制合并）" : "已合并";
  std::string s = p.state.value_or("-");
  return p.is_wip.value_or(false) ? fmt::format("{} (WIP)", s) : s;
}

void run(Context& ctx, const ViewArgs& a) {
  const auto& client = ctx.client();
  const std::string& repo = client.repo;
  if (a.web) {
    const std::string url = pull_web_url(client, repo, a.number);
    ctx.err().print(fmt::format("正在打开 {}\n", url));
    ctx.open_in_browser(url);
    return;
  }
  // All requests start at once; the command waits for every one of them.
  auto pull_f = std::async(std::launch::async, [&] { return api::get_pull(client, repo, a.number); });
  auto assignees_f = optional_list(true, [&] { return api::list_pull_assignees(client, repo, a.number); });
  auto comments_f =
      optional_list(a.comments, [&] { return api::list_pull_comments(client, repo, a.number, api::PageQuery{}); });
  auto reviews_f =
      optional_list(a.reviews, [&] { return api::list_pull_reviews(client, repo, a.number, api::PageQuery{}); });
  pull_f.wait();
  auto assignees = take(assignees_f);
  auto comments = take(comments_f);
  auto reviews = take(reviews_f);
  const api::Pull pull = pull_f.get();

  if (ctx.json()) {
    json::Object o;
    o.push_back("assignees", json::to_value(assignees));
    o.push_back("comments", json::to_value(comments));
    o.push_back("pull", json::to_value(pull));
    o.push_back("reviews", json::to_value(reviews));
    core::print_json(ctx, json::Value(std::move(o)));
    return;
  }

  tui::Table t({tui::table_column("字段", 12), tui::table_column_flex("值", 30)});
  t.add_row({"编号", fmt::format("#{}", pull.number.value_or("-"))});
  t.add_row({"标题", pull.title.value_or("")});
  t.add_row({"状态", state_text(pull)});
  if (pull.head) t.add_row({"源分支", pull_ref_label(*pull.head)});
  if (pull.base) t.add_row({"目标分支", pull_ref_label(*pull.base)});
  if (pull.author) t.add_row({"作者", user_display_name(*pull.author)});
  if (!assignees.empty()) {
    std::vector<std::string> names;
    for (const auto& u : assignees) names.push_back(user_display_name(u));
    t.add_row({"处理人", fmt::format("{}", fmt::join(names, ", "))});
  }
  if (pull.reviewers && !pull.reviewers->empty()) {
    std::vector<std::string> names;
    for (const auto& r : *pull.reviewers) {
      std::string name = r.user ? user_display_name(*r.user) : "-";
      if (r.review_state && !r.review_state->empty()) name = fmt::format("{} [{}]", name, *r.review_state);
      names.push_back(std::move(name));
    }
    t.add_row({"评审人", fmt::format("{}", fmt::join(names, ", "))});
  }
  if (pull.labels && !pull.labels->empty()) {
    auto names = shared::nonempty_label_names(*pull.labels);
    t.add_row({"标签", names.empty() ? "-" : fmt::format("{}", fmt::join(names, ", "))});
  }
  if (pull.mergeable_state && !pull.mergeable_state->empty()) t.add_row({"可合并状态", *pull.mergeable_state});
  if (pull.blocked_on && !pull.blocked_on->empty() && *pull.blocked_on != "unblocked")
    t.add_row({"阻塞原因", *pull.blocked_on});
  if (pull.merged_by) t.add_row({"合并者", user_display_name(*pull.merged_by)});
  print_table(ctx, t);

  auto& out = ctx.out();
  if (pull.body && !pull.body->empty()) out.print(fmt::format("\n{}\n", *pull.body));
  shared::print_status_checks(ctx, pull.statuses, "", true);
  if (a.comments) {
    out.print(fmt::format("\n=== Comments ({}) ===\n", comments.size()));
    if (comments.empty()) out.print("(没有评论)\n");
    for (const auto& c : comments) {
      out.print(fmt::format("\n[{}] {} · {}\n", out.shown_line(c.id.value_or("-")),
                            out.shown_line(c.author ? user_display_name(*c.author) : "-"),
                            out.shown_line(c.created_at.value_or("-"))));
      if (c.body && !c.body->empty()) out.print(fmt::format("{}\n", *c.body));
      shared::print_status_checks(ctx, c.statuses, "  ", false);
    }
  }
  if (a.reviews) {
    out.print(fmt::format("\n=== Reviews ({}) ===\n", reviews.size()));
    if (reviews.empty()) out.print("(没有评审)\n");
    for (const auto& r : reviews) {
      out.print(fmt::format("\n{} [{}] · {}\n", out.shown_line(r.author ? user_display_name(*r.author) : "-"),
                            out.shown_line(r.state.value_or("-")), out.shown_line(r.created_at.value_or("-"))));
      if (r.body && !r.body->empty()) out.print(fmt::format("{}\n", *r.body));
      shared::print_status_checks(ctx, r.statuses, "  ", false);
    }
  }
}

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view", run)
      .section_("core", 4)
      .about_("查看 Pull Request 详情")
      .arg(&ViewArgs::number, number_pos())
      .arg(&ViewArgs::web, flag("web", "在浏览器中打开"))
      .arg(&ViewArgs::comments, flag("comments", "追加展示 PR 上的评论列表（不带本 flag 不拉）"))
      .arg(&ViewArgs::reviews, flag("reviews", "追加展示 PR 上的评审列表（不带本 flag 不拉）"));
}

}  // namespace quarn::cli::pull
