// quarnctl badge get
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/value_enums.h"

namespace quarn::api {
struct GetBadgeResult;
}  // namespace quarn::api

namespace quarn::cli::badge {
namespace {

using namespace defs;

struct GetArgs {
  std::string sha;
  std::string badge;
  std::optional<BadgeFormat> format;
  std::optional<std::string> branch;
  std::optional<std::string> output;
  bool web = false;
};

}  // namespace

Command get_command() {
  return Cmd<GetArgs>("get")
      .about_("获取指定徽章")
      .after_help_(fields_of<api::GetBadgeResult>())
      .arg(&GetArgs::sha, pos("sha", "SHA", "Commit SHA 或 `latest`（默认拿默认分支最新 commit的 badge）").required_())
      .arg(&GetArgs::badge,
           pos("badge", "BADGE", "Badge 名称（如 `ci/pipeline-as-code`，可通过 `quarnctl badge list` 查看可用名）")
               .required_())
      .arg(&GetArgs::format, opt("format", "format", "FORMAT",
                                 "响应格式：svg（默认）或 json。JSON 返结构化 label/message/color/logo 字段")
                                 .short_('f')
                                 .possible(badge_format_values()))
      .arg(
          &GetArgs::branch,
          opt("branch", "branch", "BRANCH", "指定分支（传则拿该分支最新 commit 的 badge，不传拿默认分支）").short_('B'))
      .arg(&GetArgs::output, opt("output", "output", "FILE", "响应写到文件（不指定则输出到 stdout）")
                                 .short_('o')
                                 .hint_(ValueHint::FilePath))
      .arg(&GetArgs::web, flag("web", "web", "在浏览器中打开 badge（不拉取、不写文件）").short_('w'));
}

}  // namespace quarn::cli::badge
