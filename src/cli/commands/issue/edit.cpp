// quarnctl issue edit
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/ops/issues.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/shared/edit_steps.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

// Turns the edit options into a list of steps, each of them an API request, and hands the list to
// the shared runner together with the issue's web address. Plain fields such as title and dates
// travel in one update request, while assignees and labels have their own endpoints and so their
// own steps. Steps are queued in a fixed order: fields, assignees added or removed, assignees
// replaced, then labels. Checks on the options and the number come before any step is built.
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
  // The optionals are tested for presence, not content: `-t ""` still counts as an update and
  // sends an empty title.
  const bool update = a.title || a.body || a.priority || a.start_date || a.end_date || a.invisible || a.no_invisible;
  // A new option that changes something must be added to this test or to `update`, or using it
  // alone ends in the error below.
  if (!update && a.add_assignee.empty() && a.remove_assignee.empty() && !a.set_assignees && a.add_label.empty() &&
      a.remove_label.empty() && !a.set_labels && !a.clear_labels)
    throw Error(
        "请至少指定一个修改项：-t/-b/-p/--start-date/--end-date/--invisible/--no-invisible 或 "
        "--add/--remove/--set-assignee 或 --add/--remove/--set/--clear-label");
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  // Throws on a malformed number, before a step exists.
  const std::int64_t n = parse_issue_number(a.number);
  // Text form of the parsed value, so the assignee paths carry the same number as the integer
  // paths.
  const std::string num = std::to_string(n);

  std::vector<shared::EditStep> steps;
  if (update) {
    // Options not given stay empty optionals in the body, which keeps them apart from options
    // given as empty text.
    api::UpdateIssueBody body{
        .body = a.body, .end_date = a.end_date, .priority = a.priority, .start_date = a.start_date, .title = a.title};
    // `invisible` has three states: true, false, or unset when neither flag is given. An edit of
    // the title alone therefore carries no visibility value.
    if (a.invisible) body.invisible = true;
    if (a.no_invisible) body.invisible = false;
    steps.push_back(shared::request_step("title/body/priority/dates/invisible", c, api::update_issue,
                                         api::update_issue.url(c, repo, n), std::move(body)));
  }
  // Assignee paths take the number as text, label paths as an integer.
  shared::push_assignee_steps(steps, c, repo, num, a.add_assignee, a.remove_assignee, api::add_issue_assignees,
                              api::remove_issue_assignees);
  // Tests whether the option was given, not whether the list has entries; an empty list that was
  // given still queues a replace step.
  if (a.set_assignees)
    steps.push_back(shared::request_step("set-assignees", c, api::set_issue_assignees,
                                         api::set_issue_assignees.url(c, repo, num),
                                         api::AssigneesBody{.assignees = *a.set_assignees}));
  // Called without a test of its own: all four label options go in as one group, and the helper
  // turns them into steps.
  shared::push_label_steps(steps, c, repo, n, {a.add_label, a.remove_label, a.set_labels, a.clear_labels},
                           shared::LabelRows{api::add_issue_labels, api::remove_issue_label, api::set_issue_labels,
                                             api::clear_issue_labels});
  // The steps are moved away here, so the list must not be used afterwards. Nothing is put between
  // `web_url` and `repo`, so the separating slash has to be part of one of them.
  shared::run_edit_steps(ctx, std::move(steps), fmt::format("{}{}/-/issues/{}", c.web_url, repo, a.number));
}

}  // namespace

// Conflicts name the argument by its field spelling, `no_invisible`, not by its option spelling,
// `no-invisible`. Priority allows values that start with a hyphen, because `-1P` would otherwise
// look like an option. Removing labels is barred alongside setting or clearing them, and replacing
// assignees is barred alongside adding or removing them.
Command edit_command() {
  return Cmd<EditArgs>("edit", run)
      .section_("core", 5)
      .about_("编辑 Issue")
      .arg(&EditArgs::number, number_pos())
      .arg(&EditArgs::title, opt("title", "TITLE", "修改标题").short_('t'))
      .arg(&EditArgs::body, opt("body", "BODY", "修改描述").short_('b'))
      .arg(&EditArgs::priority,
           opt("priority", "PRIORITY", "修改优先级（-2P/-1P/P0/P1/P2/P3）").short_('p').allow_hyphen_values_())
      .arg(&EditArgs::start_date, opt("start-date", "START_DATE", "修改开始日期（YYYY-MM-DD）"))
      .arg(&EditArgs::end_date, opt("end-date", "END_DATE", "修改结束日期（YYYY-MM-DD）"))
      .arg(&EditArgs::invisible, flag("invisible", "将 Issue 设为私密").conflicts({"no_invisible"}))
      .arg(&EditArgs::no_invisible, flag("no-invisible", "将 Issue 设为公开").conflicts({"invisible"}))
      .arg(&EditArgs::add_assignee,
           csv_list("add-assignee", "USERNAME", "添加处理人（可重复传或逗号分隔；QUARN 限单次最多 8 人）"))
      .arg(&EditArgs::remove_assignee, csv_list("remove-assignee", "USERNAME", "移除处理人（可重复传或逗号分隔）"))
      .arg(&EditArgs::set_assignees,
           csv_list("set-assignees", "USERNAME", "全量替换处理人列表；与 --add-assignee / --remove-assignee 互斥")
               .conflicts({"add_assignee", "remove_assignee"}))
      .arg(&EditArgs::add_label, csv_list("add-label", "NAME", "添加标签（可重复传或逗号分隔）"))
      .arg(&EditArgs::remove_label,
           csv_list("remove-label", "NAME", "移除标签（按 name；QUARN API 单次只能删一个，CLI 循环删）")
               .conflicts({"set_labels", "clear_labels"}))
      .arg(&EditArgs::set_labels, shared::set_labels_opt())
      .arg(&EditArgs::clear_labels, shared::clear_labels_flag());
}

}  // namespace quarn::cli::issue
