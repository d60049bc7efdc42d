// quarnctl pr view
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "api/ops/pulls.h"
#include "cli/commands/pull/common.h"
#include "cli/commands/shared/issue_output.h"
#include "cli/commands/shared/json_members.h"
#include "cli/commands/shared/run_together.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

// When web is set, run returns before it looks at the comments and reviews flags, so --web
// combined with either of them only opens the browser.
struct ViewArgs {
  std::string number;
  bool web = false;
  bool comments = false;
  bool reviews = false;
};

// An optional list's step: it fills `out` when the list is wanted; a list
// whose request fails stays empty.
template <class List, class F>
std::function<void()> optional_list(bool wanted, List& out, F fetch) {
  // An unwanted list still yields a callable that does nothing, so run_together gets four tasks
  // whichever flags are set, and the positions in its result keep their meaning.
  if (!wanted) return [] {};
  // The vector is captured by reference and the fetch callable by copy, so the vector has to
  // outlive the call to run_together. In run it is a local declared before that call.
  return [&out, fetch] {
    try {
      out = fetch();
    } catch (const std::exception&) {
      // A list that failed looks the same to the printing code as one that came back empty.
      // Exceptions not derived from std::exception pass through here and reach run through the
      // failures it gets back.
      out.clear();
    }
  };
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  // The separator goes in front of each name but the first: {"a", "b"} gives "a, b", one name
  // stands alone, and no names give an empty string.
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
  return out;
}

// One row of the table, out of line: a field costs a call.
[[gnu::noinline]] void add_field(tui::Table& t, const char* name, std::string value) {
  tui::table_add_row(t, {name, std::move(value)});
}

// A merge wins over everything else, so a merged pull request shows neither its state nor the WIP
// mark. Otherwise a state of "open" with is_wip set gives "open (WIP)", and a missing state gives
// "-".
std::string state_text(const api::Pull& p) {
  if (pull_is_merged(p.is_merged, p.mergeable_state))
    return p.is_force_merged.value_or(false) ? "已合并（强制合并）" : "已合并";
  std::string s = p.state.value_or("-");
  return p.is_wip.value_or(false) ? s + " (WIP)" : s;
}

void run(Context& ctx, const ViewArgs& a) {
  const auto& client = ctx.client();
  const std::string& repo = client.repo;
  if (a.web) {
    // The notice goes to the error stream, which leaves standard output empty in this mode. The
    // fetches below are not started.
    const std::string url = pull_web_url(client, repo, a.number);
    ctx.err().print("正在打开 " + url + "\n");
    ctx.open_in_browser(url);
    return;
  }
  // All requests start at once; the command waits for every one of them.
  std::optional<api::Pull> pull_got;
  std::vector<api::UserInfo> assignees;
  std::vector<api::PullRequestComment> comments;
  std::vector<api::PullReview> reviews;
  // Each task writes a variable of its own, so the tasks share no result that needs a lock. The
  // pull request's task is not wrapped in optional_list: its failure must end the command, and
  // being first it lands in failures[0].
  const auto failures = shared::run_together(
      {[&] { pull_got.emplace(api::get_pull(client, repo, a.number)); },
       optional_list(true, assignees, [&] { return api::list_pull_assignees(client, repo, a.number); }),
       optional_list(a.comments, comments,
                     [&] { return api::list_pull_comments(client, repo, a.number, api::PageQuery{}); }),
       optional_list(a.reviews, reviews,
                     [&] { return api::list_pull_reviews(client, repo, a.number, api::PageQuery{}); })});
  // A list's failure other than a std::exception goes on, in the lists'
  // order, ahead of the pull request's own.
  for (std::size_t i = 1; i < failures.size(); ++i)
    if (failures[i]) std::rethrow_exception(failures[i]);
  if (failures[0]) std::rethrow_exception(failures[0]);
  // Reading the optional is valid only after the rethrow above: with no failure in slot 0, the
  // first task has filled it.
  const api::Pull& pull = *pull_got;

  if (ctx.json()) {
    // The three lists are handed over whatever the flags were; without --comments or --reviews
    // those vectors are simply empty.
    shared::print_json_members(ctx, {shared::list_member("assignees", assignees),
                                     shared::list_member("comments", comments),
                                     {"pull", [&] { return json::to_value(pull); }},
                                     shared::list_member("reviews", reviews)});
    return;
  }

  tui::Table t({tui::table_column("字段", 12), tui::table_column_flex("值", 30)});
  // Rows appear in the order of these calls. Number, title and state get a row even when the value
  // is missing (a missing number shows as "#-"), while the later fields drop their row.
  add_field(t, "编号", "#" + pull.number.value_or("-"));
  add_field(t, "标题", pull.title.value_or(""));
  add_field(t, "状态", state_text(pull));
  if (pull.head) add_field(t, "源分支", pull_ref_label(*pull.head));
  if (pull.base) add_field(t, "目标分支", pull_ref_label(*pull.base));
  if (pull.author) add_field(t, "作者", user_display_name(*pull.author));
  // The assignees come from their own request and not from the pull record, so a failed request
  // only costs this row.
  if (!assignees.empty()) {
    std::vector<std::string> names;
    for (const auto& u : assignees) names.push_back(user_display_name(u));
    add_field(t, "处理人", joined(names));
  }
  if (pull.reviewers && !pull.reviewers->empty()) {
    std::vector<std::string> names;
    for (const auto& r : *pull.reviewers) {
      // A reviewer "u1" with review state "approved" becomes "u1 [approved]". An entry without a
      // user still takes its place as "-", and an absent or empty state adds no brackets.
      std::string name = r.user ? user_display_name(*r.user) : "-";
      if (r.review_state && !r.review_state->empty()) name += " [" + *r.review_state + "]";
      names.push_back(std::move(name));
    }
    add_field(t, "评审人", joined(names));
  }
  if (pull.labels && !pull.labels->empty()) {
    // A list of labels that all lack a name still gets a row, with "-" as its value. Only a
    // missing or empty label list leaves the row out.
    auto names = shared::nonempty_label_names(*pull.labels);
    add_field(t, "标签", names.empty() ? "-" : joined(names));
  }
  if (pull.mergeable_state && !pull.mergeable_state->empty()) add_field(t, "可合并状态", *pull.mergeable_state);
  // The value "unblocked" means there is no reason to show, so it is treated like an absent one.
  if (pull.blocked_on && !pull.blocked_on->empty() && *pull.blocked_on != "unblocked")
    add_field(t, "阻塞原因", *pull.blocked_on);
  if (pull.merged_by) add_field(t, "合并者", user_display_name(*pull.merged_by));
  print_table(ctx, t);

  auto& out = ctx.out();
  if (pull.body && !pull.body->empty()) out.print("\n" + *pull.body + "\n");
  shared::print_status_checks(ctx, pull.statuses, "", true);
  if (a.comments) {
    // The heading with its count is printed for zero comments too, followed by the note for an
    // empty list, so the flag always leaves a visible section.
    out.print("\n=== Comments (" + std::to_string(comments.size()) + ") ===\n");
    if (comments.empty()) out.print("(没有评论)\n");
    for (const auto& c : comments) {
      out.print("\n[" + out.shown_line(c.id.value_or("-")) + "] " +
                out.shown_line(c.author ? user_display_name(*c.author) : "-") + " · " +
                out.shown_line(c.created_at.value_or("-")) + "\n");
      if (c.body && !c.body->empty()) out.print(*c.body + "\n");
      shared::print_status_checks(ctx, c.statuses, "  ", false);
    }
  }
  if (a.reviews) {
    out.print("\n=== Reviews (" + std::to_string(reviews.size()) + ") ===\n");
    if (reviews.empty()) out.print("(没有评审)\n");
    for (const auto& r : reviews) {
      out.print("\n" + out.shown_line(r.author ? user_display_name(*r.author) : "-") + " [" +
                out.shown_line(r.state.value_or("-")) + "] · " + out.shown_line(r.created_at.value_or("-")) + "\n");
      if (r.body && !r.body->empty()) out.print(*r.body + "\n");
      shared::print_status_checks(ctx, r.statuses, "  ", false);
    }
  }
}

}  // namespace

// Each argument is bound to its ViewArgs field by member pointer, so renaming a field breaks the
// build here and cannot silently detach a flag.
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
