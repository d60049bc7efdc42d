// quarnctl issue edit
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/ops/issues.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/shared/edit_steps.h"
#include "cli/kit.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct EditArgs {
  std::string number;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<std::string> priority;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  bool invisible = false;
  bool no_invisible = false;
  std::vector<std::string> add_assignee;
  std::vector<std::string> remove_assignee;
  std::optional<std::vector<std::string>> set_assignees;  // absent unless given
  std::vector<std::string> add_label;
  std::vector<std::string> remove_label;
  std::optional<std::vector<std::string>> set_labels;  // absent unless given
  bool clear_labels = false;
};

void run(Context& ctx, const EditArgs& a) {
  const bool update = a.title || a.body || a.priority || a.start_date || a.end_date || a.invisible || a.no_invisible;
  if (!update && a.add_assignee.empty() && a.remove_assignee.empty() && !a.set_assignees && a.add_label.empty() &&
      a.remove_label.empty() && !a.set_labels && !a.clear_labels)
    throw Error(
        "请至少指定一个修改项：-t/-b/-p/--start-date/--end-date/--invisible/--no-invisible 或 "
        "--add/--remove/--set-assignee 或 --add/--remove/--set/--clear-label");
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  const std::int64_t n = parse_issue_number(a.number);
  const std::string num = std::to_string(n);

  std::vector<shared::EditStep> steps;
  if (update) {
    api::UpdateIssueBody body{
        .body = a.body, .end_date = a.end_date, .priority = a.priority, .start_date = a.start_date, .title = a.title};
    if (a.invisible) body.invisible = true;
    if (a.no_invisible) body.invisible = false;
    steps.push_back(shared::request_step("title/body/priority/dates/invisible", c, api::update_issue,
                                         api::update_issue.url(c, repo, n), std::move(body)));
  }
  auto assignees = [](const std::vector<std::string>& v) { return api::AssigneesBody{.assignees = v}; };
  auto labels = [](const std::vector<std::string>& v) { return api::LabelNamesBody{.labels = v}; };
  if (!a.add_assignee.empty())
    steps.push_back(shared::request_step("add-assignee", c, api::add_issue_assignees,
                                         api::add_issue_assignees.url(c, repo, num), assignees(a.add_assignee)));
  if (!a.remove_assignee.empty())
    steps.push_back(shared::request_step("remove-assignee", c, api::remove_issue_assignees,
                                         api::remove_issue_assignees.url(c, repo, num), assignees(a.remove_assignee)));
  if (a.set_assignees)
    steps.push_back(shared::request_step("set-assignees", c, api::set_issue_assignees,
                                         api::set_issue_assignees.url(c, repo, num), assignees(*a.set_assignees)));
  if (!a.add_label.empty())
    steps.push_back(shared::request_step("add-label", c, api::add_issue_labels, api::add_issue_labels.url(c, repo, n),
                                         labels(a.add_label)));
  if (!a.remove_label.empty())
    steps.push_back(shared::remove_labels_step(
        "remove-label", c, api::remove_issue_label, a.remove_label,
        [&c, repo, n](const std::string& name) { return api::remove_issue_label.url(c, repo, n, name); }));
  if (a.set_labels)
    steps.push_back(shared::request_step("set-labels", c, api::set_issue_labels, api::set_issue_labels.url(c, repo, n),
                                         labels(*a.set_labels)));
  if (a.clear_labels)
    steps.push_back(
        shared::request_step("clear-labels", c, api::clear_issue_labels, api::clear_issue_labels.url(c, repo, n)));
  shared::run_edit_steps(ctx, std::move(steps), fmt::format("{}{}/-/issues/{}", c.web_url, repo, a.number));
}

}  // namespace

Command edit_command() {
  return Cmd<EditArgs>("edit", run)
      .about_("编辑 Issue")
      .arg(&EditArgs::number, number_pos())
      .arg(&EditArgs::title, opt("title", "title", "TITLE", "修改标题").short_('t'))
      .arg(&EditArgs::body, opt("body", "body", "BODY", "修改描述").short_('b'))
      .arg(&EditArgs::priority, opt("priority", "priority", "PRIORITY", "修改优先级（-2P/-1P/P0/P1/P2/P3）")
                                    .short_('p')
                                    .allow_hyphen_values_())
      .arg(&EditArgs::start_date, opt("start_date", "start-date", "START_DATE", "修改开始日期（YYYY-MM-DD）"))
      .arg(&EditArgs::end_date, opt("end_date", "end-date", "END_DATE", "修改结束日期（YYYY-MM-DD）"))
      .arg(&EditArgs::invisible, flag("invisible", "invisible", "将 Issue 设为私密").conflicts({"no_invisible"}))
      .arg(&EditArgs::no_invisible, flag("no_invisible", "no-invisible", "将 Issue 设为公开").conflicts({"invisible"}))
      .arg(&EditArgs::add_assignee, csv_list("add_assignee", "add-assignee", "USERNAME",
                                             "添加处理人（可重复传或逗号分隔；QUARN 限单次最多 8 人）"))
      .arg(&EditArgs::remove_assignee,
           csv_list("remove_assignee", "remove-assignee", "USERNAME", "移除处理人（可重复传或逗号分隔）"))
      .arg(&EditArgs::set_assignees, csv_list("set_assignees", "set-assignees", "USERNAME",
                                              "全量替换处理人列表；与 --add-assignee / --remove-assignee 互斥")
                                         .conflicts({"add_assignee", "remove_assignee"}))
      .arg(&EditArgs::add_label, csv_list("add_label", "add-label", "NAME", "添加标签（可重复传或逗号分隔）"))
      .arg(&EditArgs::remove_label,
           csv_list("remove_label", "remove-label", "NAME", "移除标签（按 name；QUARN API 单次只能删一个，CLI 循环删）")
               .conflicts({"set_labels", "clear_labels"}))
      .arg(&EditArgs::set_labels,
           csv_list("set_labels", "set-labels", "NAME",
                    "全量替换标签（先清空再写入）；与 --add-label / --remove-label / --clear-labels 互斥")
               .conflicts({"add_label", "remove_label", "clear_labels"}))
      .arg(&EditArgs::clear_labels, flag("clear_labels", "clear-labels", "清空所有标签；与其它 label 相关 flag 互斥")
                                        .conflicts({"add_label", "remove_label", "set_labels"}));
}

}  // namespace quarn::cli::issue
