// quarnctl repo view
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"

namespace quarn::api {
struct Repos4User;
}  // namespace quarn::api

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct ViewArgs {
  std::optional<std::string> repo;
  bool web = false;
};

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view")
      .about_("查看仓库详情")
      .after_help_(fields_of<api::Repos4User>())
      .arg(&ViewArgs::repo, repo_pos())
      .arg(&ViewArgs::web, flag("web", "web", "在浏览器中打开仓库页面").short_('w'));
}

}  // namespace quarn::cli::repo
