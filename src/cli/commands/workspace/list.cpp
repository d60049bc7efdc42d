// quarnctl workspace list
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct WorkspaceInfo;
}  // namespace quarn::api

namespace quarn::cli::workspace {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> status;
  std::optional<std::string> repo;
  std::optional<std::string> branch;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出我的工作区")
      .after_help_(fields_of<api::WorkspaceInfo>())
      .arg(&ListArgs::status, opt("status", "status", "STATUS", "状态过滤（running/closed/all）").short_('s'))
      .arg(&ListArgs::repo, opt("repo", "repo", "REPO", "按仓库路径过滤").short_('r'))
      .arg(&ListArgs::branch, opt("branch", "branch", "BRANCH", "按分支过滤").short_('b'));
}

}  // namespace quarn::cli::workspace
