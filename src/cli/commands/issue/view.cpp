// quarnctl issue view
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/issues.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/shared/issue_output.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "tui/concurrent.h"
#include "tui/terminal.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct ViewArgs {
  std::string number;
  bool web = false;
  bool comments = false;
};

bool present(const std::optional<std::string>& s) { return s && !s->empty(); }

constexpr std::string_view kPrivate = " | 私密";

// The state cell of a private issue, painted once it is fitted: its closing
// word yellow, when the cut left it whole.
std::string paint_private_state(std::string_view shown) {
  if (!shown.ends_with(kPrivate)) return std::string(shown);
  std::string out(shown.substr(0, shown.size() - kPrivate.size() + 3));
  out += tui::paint_yellow(shown.substr(shown.size() - kPrivate.size() + 3));
  return out;
}

// The view's text with the program's colours (written with Output::styled);
// what the server wrote is made safe for `out` first.
std::string view_text(const api::IssueDetail& is, const std::optional<std::vector<api::IssueComment>>& comments,
                      std::size_t width, const util::Output& out_stream) {
  const bool terminal = out_stream.is_terminal();
  tui::Table t({tui::table_column("字段", 8), tui::table_column_flex("值", 30)});
  t.add_row({"编号", "#" + is.number.value_or("")});
  t.add_row({"标题", is.title.value_or("")});
  std::string state = is.state.value_or("");
  if (present(is.state_reason)) state = fmt::format("{} ({})", state, *is.state_reason);
  if (is.invisible == true) {
    state += kPrivate;
    t.add_row({"状态", tui::Cell(state, paint_private_state)});
  } else {
    t.add_row({"状态", state});
  }
  if (present(is.priority)) t.add_row({"优先级", *is.priority});
  if (is.author) t.add_row({"作者", shared::issue_user_display_name(*is.author)});
  if (is.assignees && !is.assignees->empty()) {
    std::vector<std::string> names;
    for (const auto& u : *is.assignees) names.push_back(shared::issue_user_display_name(u));
    t.add_row({"处理人", fmt::format("{}", fmt::join(names, ", "))});
  }
  if (is.labels && !is.labels->empty()) {
    const auto names = shared::label_info_names(*is.labels);
    if (!names.empty()) t.add_row({"标签", fmt::format("{}", fmt::join(names, ", "))});
  }
  if (present(is.created_at)) t.add_row({"创建时间", *is.created_at});
  if (present(is.updated_at)) t.add_row({"更新时间", *is.updated_at});
  if (is.state == "closed" && present(is.closed_at)) t.add_row({"关闭时间", *is.closed_at});
  if (present(is.started_at)) t.add_row({"开始日期", *is.started_at});
  if (present(is.ended_at)) t.add_row({"结束日期", *is.ended_at});
  if (is.comment_count && *is.comment_count > 0) t.add_row({"评论数", std::to_string(*is.comment_count)});
  std::string out = tui::table_render(t, width, terminal);
  if (present(is.body)) out += "\n" + out_stream.shown(*is.body) + "\n";
  out += shared::status_checks_text(is.statuses, "", true, terminal);
  if (comments) {
    out += fmt::format("\n=== Comments ({}) ===\n", comments->size());
    if (comments->empty()) out += "(没有评论)\n";
    for (const auto& cm : *comments) {
      out += fmt::format("\n[{}] {} · {}\n", out_stream.shown_line(cm.id.value_or("-")),
                         out_stream.shown_line(cm.author ? shared::issue_user_display_name(*cm.author) : "-"),
                         out_stream.shown_line(cm.created_at.value_or("-")));
      if (present(cm.body)) out += out_stream.shown(*cm.body) + "\n";
      out += shared::status_checks_text(cm.statuses, "  ", false, terminal);
    }
  }
  return out;
}

void run(Context& ctx, const ViewArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  if (a.web) {
    const std::string url = fmt::format("{}{}/-/issues/{}", c.web_url, repo, a.number);
    ctx.err().print(fmt::format("正在打开 {}\n", url));
    ctx.open_in_browser(url);
    return;
  }
  const std::int64_t n = parse_issue_number(a.number);
  std::optional<api::IssueDetail> issue;
  std::optional<std::vector<api::IssueComment>> comments;
  std::vector<int> jobs{0};
  if (a.comments) jobs.push_back(1);
  auto results = tui::map_concurrent(jobs, jobs.size(), [&](int job) {
    if (job == 0) issue = api::get_issue(c, repo, n);
    else comments = api::list_issue_comments(c, repo, n, api::ListIssueCommentsQuery{});
  });
  if (!results[0]) std::rethrow_exception(results[0].error());
  // A comment list that cannot be had shows as no comments.
  if (a.comments && !comments) comments.emplace();
  if (ctx.json()) {
    if (!a.comments) {
      core::print_json(ctx, *issue);
      return;
    }
    json::Object o;
    o["comments"] = json::to_value(*comments);
    o["issue"] = json::to_value(*issue);
    core::print_json(ctx, json::Value(std::move(o)));
    return;
  }
  ctx.out().styled(view_text(*issue, comments, tui::terminal_width(), ctx.out()));
}

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view", run)
      .section_("core", 4)
      .about_("查看 Issue 详情")
      .after_help_(append_json_fields_help({JsonFieldSection{"默认 / issue", keys_of<api::IssueDetail>()},
                                            JsonFieldSection{"comments[]", keys_of<api::IssueComment>()}}))
      .arg(&ViewArgs::number, number_pos())
      .arg(&ViewArgs::web, flag("web", "在浏览器中打开")
                               .long_help_("在浏览器中打开\n\n仅支持长参 `--web`；之前的 `-w` 短参已移除，避免与 "
                                           "`issue list -w/--wide` 语义冲突。"))
      .arg(&ViewArgs::comments, flag("comments", "追加展示 Issue 上的评论列表（不带本 flag 不拉）"));
}

}  // namespace quarn::cli::issue
