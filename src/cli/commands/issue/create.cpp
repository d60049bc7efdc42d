// quarnctl issue create
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct CreateArgs {
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::string priority;
  std::vector<std::string> labels;
  std::vector<std::string> assignees;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  bool invisible = false;
  std::vector<std::string> attach;
};

}  // namespace

Command create_command() {
  return Cmd<CreateArgs>("create")
      .about_("创建 Issue")
      .arg(&CreateArgs::title,
           opt("title", "title", "TITLE", "Issue 标题（默认取最近 commit message 首行）").short_('t'))
      .arg(&CreateArgs::body,
           opt("body", "body", "BODY", "Issue 描述（默认取最近 commit message 首行之后的 body 部分）").short_('b'))
      .arg(&CreateArgs::priority, opt("priority", "priority", "PRIORITY", "优先级").short_('p').default_(""))
      .arg(&CreateArgs::labels, csv_list("labels", "labels", "LABELS", "标签（逗号分隔）").short_('l'))
      .arg(&CreateArgs::assignees, csv_list("assignees", "assignees", "ASSIGNEES", "处理人（逗号分隔）").short_('a'))
      .arg(&CreateArgs::start_date, opt("start_date", "start-date", "START_DATE", "开始日期（格式：YYYY-MM-DD）"))
      .arg(&CreateArgs::end_date, opt("end_date", "end-date", "END_DATE", "结束日期（格式：YYYY-MM-DD）"))
      .arg(&CreateArgs::invisible, flag("invisible", "invisible", "创建私密 Issue"))
      .arg(&CreateArgs::attach,
           csv_list("attach", "attach", "FILE",
                    "附件文件路径（多个以逗号分隔或重复传）。上传成功后以 markdown 链接追加在 body 末尾。 图片渲染为 "
                    "`![name](link)`，其它文件渲染为 `[name](link)`。一次最多 16 个附件。")
               .hint_(ValueHint::FilePath));
}

}  // namespace quarn::cli::issue
