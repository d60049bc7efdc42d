// quarnctl pr edit
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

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

}  // namespace

Command edit_command() {
  return Cmd<EditArgs>("edit")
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
