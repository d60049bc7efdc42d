// quarnctl issue view
#include <functional>
#include <string>

#include "api/ops/issues.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/shared/issue_output.h"
#include "cli/commands/shared/json_members.h"
#include "cli/commands/shared/run_together.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "tui/terminal.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct ViewArgs {
  std::string number;
  bool web = false;
  bool comments = false;
};

// An empty string counts as absent, so optional rows of the view are left out instead of being
// shown blank.
bool present(const std::optional<std::string>& s) { return s && !s->empty(); }

// The separator goes before every name except the first, so an empty list gives "" and a single
// name has no comma.
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
  return out;
}

// This text does two jobs: view_text appends it to the state, and paint_private_state looks for it
// at the end of the fitted cell. Sharing one constant keeps the two in step.
constexpr std::string_view kPrivate = " | 私密";

// The state cell of a private issue, painted once it is fitted: its closing
// word yellow, when the cut left it whole.
std::string paint_private_state(std::string_view shown) {
  if (!shown.ends_with(kPrivate)) return std::string(shown);
  // The 3 is the byte length of " | ", which stays unpainted. In UTF-8 the suffix is 9 bytes, so
  // "open | 私密" has 13, and 13 - 9 + 3 = 7 splits it into "open | " and the yellow word. If the
  // separator changes, both offsets must change too, or the cut may fall inside a character.
  std::string out(shown.substr(0, shown.size() - kPrivate.size() + 3));
  out += tui::paint_yellow(shown.substr(shown.size() - kPrivate.size() + 3));
  return out;
}

// One plain row of the view's table, out of line: a field costs a call.
[[gnu::noinline]] void add_field(tui::Table& t, const char* name, std::string value) {
  tui::table_add_row(t, {name, std::move(value)});
}

// The view's text with the program's colours (written with Output::styled);
// what the server wrote is made safe for `out` first.
std::string view_text(const api::IssueDetail& is, const std::optional<std::vector<api::IssueComment>>& comments,
                      std::size_t width, const util::Output& out_stream) {
  const bool terminal = out_stream.is_terminal();
  tui::Table t({tui::table_column("字段", 8), tui::table_column_flex("值", 30)});
  add_field(t, "编号", "#" + is.number.value_or(""));
  add_field(t, "标题", is.title.value_or(""));
  std::string state = is.state.value_or("");
  if (present(is.state_reason)) state += " (" + *is.state_reason + ")";
  // The comparison with true covers the optional as well: an issue whose invisible field is absent
  // gets the ordinary state row.
  if (is.invisible == true) {
    state += kPrivate;
    // The cell takes the plain text together with the painter, so the colour codes are not part of
    // the text that has to fit the column.
    tui::table_add_row(t, {"状态", tui::Cell(state, paint_private_state)});
  } else {
    add_field(t, "状态", state);
  }
  if (present(is.priority)) add_field(t, "优先级", *is.priority);
  if (is.author) add_field(t, "作者", shared::issue_user_display_name(*is.author));
  if (is.assignees && !is.assignees->empty()) {
    std::vector<std::string> names;
    for (const auto& u : *is.assignees) names.push_back(shared::issue_user_display_name(u));
    add_field(t, "处理人", joined(names));
  }
  if (is.labels && !is.labels->empty()) {
    // The list of names is tested again after the conversion, so no label row appears when the
    // labels yield no names.
    const auto names = shared::label_info_names(*is.labels);
    if (!names.empty()) add_field(t, "标签", joined(names));
  }
  if (present(is.created_at)) add_field(t, "创建时间", *is.created_at);
  if (present(is.updated_at)) add_field(t, "更新时间", *is.updated_at);
  // The closing time is shown only while the state is "closed"; a closed_at value on an issue in
  // another state is ignored.
  if (is.state == "closed" && present(is.closed_at)) add_field(t, "关闭时间", *is.closed_at);
  if (present(is.started_at)) add_field(t, "开始日期", *is.started_at);
  if (present(is.ended_at)) add_field(t, "结束日期", *is.ended_at);
  if (is.comment_count && *is.comment_count > 0) add_field(t, "评论数", std::to_string(*is.comment_count));
  std::string out = tui::table_render(t, width, terminal);
  // The body follows the table instead of being a row in it. It goes through shown, whereas the
  // comment header fields below use shown_line, because a header must stay on one line and a body
  // may span several.
  if (present(is.body)) out += "\n" + out_stream.shown(*is.body) + "\n";
  out += shared::status_checks_text(is.statuses, "", true, terminal);
  // A null optional means comments were not asked for and prints nothing. An empty vector prints
  // the heading with a count of 0 and the no-comments line, so callers must keep the two cases
  // apart.
  if (comments) {
    out += "\n=== Comments (" + std::to_string(comments->size()) + ") ===\n";
    if (comments->empty()) out += "(没有评论)\n";
    for (const auto& cm : *comments) {
      out += "\n[" + out_stream.shown_line(cm.id.value_or("-")) + "] " +
             out_stream.shown_line(cm.author ? shared::issue_user_display_name(*cm.author) : "-") + " · " +
             out_stream.shown_line(cm.created_at.value_or("-")) + "\n";
      if (present(cm.body)) out += out_stream.shown(*cm.body) + "\n";
      out += shared::status_checks_text(cm.statuses, "  ", false, terminal);
    }
  }
  return out;
}

// The web branch returns before any issue is requested. Otherwise the issue and, if wanted, its
// comments are fetched together, and the result goes out as JSON or as styled text.
void run(Context& ctx, const ViewArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  if (a.web) {
    // No separator is added between web_url and the repository path, so the slash has to come from
    // one of those two values.
    const std::string url = c.web_url + repo + "/-/issues/" + a.number;
    ctx.err().print("正在打开 " + url + "\n");
    ctx.open_in_browser(url);
    return;
  }
  const std::int64_t n = parse_issue_number(a.number);
  std::optional<api::IssueDetail> issue;
  std::optional<std::vector<api::IssueComment>> comments;
  // The steps fill separate optionals through references, so they do not write to the same object,
  // and run_together must be done with them before these locals are read. The issue step has to
  // stay first, since its failure is looked up at index 0.
  std::vector<std::function<void()>> steps{[&] { issue.emplace(api::get_issue(c, repo, n)); }};
  if (a.comments)
    steps.push_back([&] { comments.emplace(api::list_issue_comments(c, repo, n, api::ListIssueCommentsQuery{})); });
  const auto failures = shared::run_together(steps);
  // A failed issue request ends the command here, which is what makes the later *issue
  // dereferences valid. A failure of the comments step is not rethrown.
  if (failures[0]) std::rethrow_exception(failures[0]);
  // A comment list that cannot be had shows as no comments.
  if (a.comments && !comments) comments.emplace();
  if (ctx.json()) {
    // The JSON shape depends on the flag: without --comments the issue is the top-level object,
    // with it the issue moves under "issue" next to a "comments" list. The two help sections in
    // view_command describe these shapes.
    if (!a.comments) {
      core::print_json(ctx, *issue);
      return;
    }
    shared::print_json_members(
        ctx, {shared::list_member("comments", *comments), {"issue", [&] { return json::to_value(*issue); }}});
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
