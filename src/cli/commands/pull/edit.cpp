// quarnctl pr edit
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

#include "api/ops/pulls.h"
#include "cli/commands/shared/edit_steps.h"
#include "cli/kit.h"
#include "util/error.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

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

// A repeatable option that also splits each value at commas.
Arg csv_list(const char* id, const char* long_name, const char* value_name, const char* help) {
  return opt(id, long_name, value_name, help).multiple_().delimiter(',');
}

void run(Context& ctx, const EditArgs& a) {
  const auto& c = ctx.client();
  const std::string repo = c.repo;
  if (!a.title && !a.body && a.add_reviewer.empty() && a.remove_reviewer.empty() && a.add_assignee.empty() &&
      a.remove_assignee.empty() && a.add_label.empty() && a.remove_label.empty() && !a.set_labels && !a.clear_labels)
    throw Error("至少要传一个修改选项：-t/-b/--add-X/--remove-X/--set-labels/--clear-labels");
  const std::string& n = a.number;
  auto reviewers = [](const std::vector<std::string>& v) { return api::ReviewersBody{.reviewers = v}; };
  auto assignees = [](const std::vector<std::string>& v) { return api::AssigneesBody{.assignees = v}; };
  auto labels = [](const std::vector<std::string>& v) { return api::LabelNamesBody{.labels = v}; };
  std::vector<shared::EditStep> steps;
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
  if (!a.add_assignee.empty())
    steps.push_back(shared::request_step("add-assignee", c, api::add_pull_assignees,
                                         api::add_pull_assignees.url(c, repo, n), assignees(a.add_assignee)));
  if (!a.remove_assignee.empty())
    steps.push_back(shared::request_step("remove-assignee", c, api::remove_pull_assignees,
                                         api::remove_pull_assignees.url(c, repo, n), assignees(a.remove_assignee)));
  if (!a.add_label.empty())
    steps.push_back(shared::request_step("add-label", c, api::add_pull_labels, api::add_pull_labels.url(c, repo, n),
                                         labels(a.add_label)));
  if (!a.remove_label.empty())
    steps.push_back(shared::remove_labels_step(
        "remove-label", c, api::remove_pull_label, a.remove_label,
        [&c, repo, n](const std::string& name) { return api::remove_pull_label.url(c, repo, n, name); }));
  if (a.set_labels)
    steps.push_back(shared::request_step("set-labels", c, api::set_pull_labels, api::set_pull_labels.url(c, repo, n),
                                         labels(*a.set_labels)));
  if (a.clear_labels)
    steps.push_back(
        shared::request_step("clear-labels", c, api::clear_pull_labels, api::clear_pull_labels.url(c, repo, n)));
  shared::run_edit_steps(ctx, std::move(steps), pull_web_url(c, repo, a.number));
}

}  // namespace

Command edit_command() {
  return Cmd<EditArgs>("edit", run)
      .about_("修改 PR 属性（标题 / 描述 / 评审人 / 处理人 / 标签）；兼容 `pr update` 别名")
      .hidden_alias("update")
      .arg(&EditArgs::number, number_pos())
      .arg(&EditArgs::title, opt("title", "title", "TITLE", "修改标题").short_('t'))
      .arg(&EditArgs::body, opt("body", "body", "BODY", "修改描述").short_('b'))
      .arg(&EditArgs::add_reviewer, csv_list("add_reviewer", "add-reviewer", "USERNAME",
                                             "添加评审人（可重复传或逗号分隔；QUARN 限单次最多 8 人）"))
      .arg(&EditArgs::remove_reviewer,
           csv_list("remove_reviewer", "remove-reviewer", "USERNAME", "移除评审人（可重复传或逗号分隔）"))
      .arg(&EditArgs::add_assignee, csv_list("add_assignee", "add-assignee", "USERNAME",
                                             "添加处理人（可重复传或逗号分隔；QUARN 限单次最多 8 人）"))
      .arg(&EditArgs::remove_assignee,
           csv_list("remove_assignee", "remove-assignee", "USERNAME", "移除处理人（可重复传或逗号分隔）"))
      .arg(&EditArgs::add_label, csv_list("add_label", "add-label", "NAME", "添加标签（可重复传或逗号分隔）")
                                     .conflicts({"set_labels", "clear_labels"}))
      .arg(&EditArgs::remove_label, csv_list("remove_label", "remove-label", "NAME",
                                             "移除标签（可重复传或逗号分隔）；QUARN API 单次只能删一个，CLI 循环删")
                                        .conflicts({"set_labels", "clear_labels"}))
      .arg(&EditArgs::set_labels,
           csv_list("set_labels", "set-labels", "NAME",
                    "全量替换标签（先清空再写入）；与 --add-label / --remove-label / --clear-labels 互斥")
               .conflicts({"add_label", "remove_label", "clear_labels"}))
      .arg(&EditArgs::clear_labels, flag("clear_labels", "clear-labels", "清空所有标签；与其它 label 相关 flag 互斥")
                                        .conflicts({"add_label", "remove_label", "set_labels"}));
}

}  // namespace quarn::cli::pull
