// quarnctl pr edit
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include "cli/commands/pull/common.h"
#include "cli/kit/def_helpers.h"

#include "api/ops/pulls.h"
#include "cli/commands/shared/edit_steps.h"
#include "cli/kit/kit.h"
#include "util/error.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

// Turns the options of one `pr edit` call into an ordered list of edit steps for a single pull
// request. The handler refuses a call that asks for no change, then queues title and body,
// reviewers, assignees and labels in that order. The steps share one vector, which the push
// helpers append to and which goes to run_edit_steps once it is complete. The builder at the end
// binds the fields to their arguments and names the handler.
struct EditArgs {
  std::string number;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::vector<std::string> add_reviewer;
  std::vector<std::string> remove_reviewer;
  std::vector<std::string> add_assignee;
  std::vector<std::string> remove_assignee;
  std::vector<std::string> add_label;
  std::vector<std::string> remove_label;
  std::optional<std::vector<std::string>> set_labels;  // absent unless given
  bool clear_labels = false;
};

void run(Context& ctx, const EditArgs& a) {
  const auto& c = ctx.client();
  const std::string repo = c.repo;
  // Optionals are tested for presence, not content: an empty title or an empty set_labels list
  // that was given still counts as a change. A new option has to join this condition too, or a
  // call that uses it alone is refused here.
  if (!a.title && !a.body && a.add_reviewer.empty() && a.remove_reviewer.empty() && a.add_assignee.empty() &&
      a.remove_assignee.empty() && a.add_label.empty() && a.remove_label.empty() && !a.set_labels && !a.clear_labels)
    throw Error("至少要传一个修改选项：-t/-b/--add-X/--remove-X/--set-labels/--clear-labels");
  const std::string& n = a.number;
  auto reviewers = [](const std::vector<std::string>& v) { return api::ReviewersBody{.reviewers = v}; };
  std::vector<shared::EditStep> steps;
  // Title and body travel in one request. An option that was not given stays an unset optional, so
  // `-t x` alone leaves body.body without a value.
  if (a.title || a.body) {
    api::UpdatePullBody body;
    body.title = a.title;
    body.body = a.body;
    steps.push_back(shared::request_step("title/body", c, api::update_pull, api::update_pull.url(c, repo, n), body));
  }
  if (!a.add_reviewer.empty())
    steps.push_back(shared::request_step("add-reviewer", c, api::add_pull_reviewers,
                                         api::add_pull_reviewers.url(c, repo, n), reviewers(a.add_reviewer)));
  if (!a.remove_reviewer.empty())
    steps.push_back(shared::request_step("remove-reviewer", c, api::remove_pull_reviewers,
                                         api::remove_pull_reviewers.url(c, repo, n), reviewers(a.remove_reviewer)));
  shared::push_assignee_steps(steps, c, repo, n, a.add_assignee, a.remove_assignee, api::add_pull_assignees,
                              api::remove_pull_assignees);
  // Both brace lists are positional, in the order add, remove, set, clear. The add and remove
  // lists have the same type, so swapping them would compile and exchange the two operations.
  shared::push_label_steps(
      steps, c, repo, n, {a.add_label, a.remove_label, a.set_labels, a.clear_labels},
      shared::LabelRows{api::add_pull_labels, api::remove_pull_label, api::set_pull_labels, api::clear_pull_labels});
  shared::run_edit_steps(ctx, std::move(steps), pull_web_url(c, repo, a.number));
}

}  // namespace

// conflicts() takes the underscore ids (`set_labels`), not the command-line spelling
// (`--set-labels`). Adding and removing labels each exclude set and clear but not one another, so
// one call may do both.
Command edit_command() {
  return Cmd<EditArgs>("edit", run)
      .section_("core", 5)
      .about_("修改 PR 属性（标题 / 描述 / 评审人 / 处理人 / 标签）；兼容 `pr update` 别名")
      .hidden_alias("update")
      .arg(&EditArgs::number, number_pos())
      .arg(&EditArgs::title, opt("title", "TITLE", "修改标题").short_('t'))
      .arg(&EditArgs::body, opt("body", "BODY", "修改描述").short_('b'))
      .arg(&EditArgs::add_reviewer,
           csv_list("add-reviewer", "USERNAME", "添加评审人（可重复传或逗号分隔；QUARN 限单次最多 8 人）"))
      .arg(&EditArgs::remove_reviewer, csv_list("remove-reviewer", "USERNAME", "移除评审人（可重复传或逗号分隔）"))
      .arg(&EditArgs::add_assignee,
           csv_list("add-assignee", "USERNAME", "添加处理人（可重复传或逗号分隔；QUARN 限单次最多 8 人）"))
      .arg(&EditArgs::remove_assignee, csv_list("remove-assignee", "USERNAME", "移除处理人（可重复传或逗号分隔）"))
      .arg(&EditArgs::add_label,
           csv_list("add-label", "NAME", "添加标签（可重复传或逗号分隔）").conflicts({"set_labels", "clear_labels"}))
      .arg(&EditArgs::remove_label,
           csv_list("remove-label", "NAME", "移除标签（可重复传或逗号分隔）；QUARN API 单次只能删一个，CLI 循环删")
               .conflicts({"set_labels", "clear_labels"}))
      .arg(&EditArgs::set_labels, shared::set_labels_opt())
      .arg(&EditArgs::clear_labels, shared::clear_labels_flag());
}

}  // namespace quarn::cli::pull
