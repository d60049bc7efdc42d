// quarnctl group update
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

struct UpdateArgs {
  std::string group;
  std::optional<std::string> description;
  std::optional<std::string> remark;
  std::optional<std::string> email;
  std::optional<std::string> site;
  std::optional<std::string> domain;
  std::optional<std::string> social_mp;
  std::optional<std::string> readme_repo;
};

}  // namespace

Command update_command() {
  return Cmd<UpdateArgs>("update")
      .about_("更新组织信息")
      .arg(&UpdateArgs::group, group_pos())
      .arg(&UpdateArgs::description, opt("description", "description", "DESCRIPTION", "更新描述").short_('d'))
      .arg(&UpdateArgs::remark, opt("remark", "remark", "REMARK", "更新备注").short_('r'))
      .arg(&UpdateArgs::email, opt("email", "email", "EMAIL", "更新联系邮箱").short_('e'))
      .arg(&UpdateArgs::site, opt("site", "site", "SITE", "更新网站").short_('s'))
      .arg(&UpdateArgs::domain, opt("domain", "domain", "DOMAIN", "更新域名"))
      .arg(&UpdateArgs::social_mp, opt("social_mp", "social-mp", "SOCIAL_MP", "更新社交媒体公众号"))
      .arg(&UpdateArgs::readme_repo, opt("readme_repo", "readme-repo", "README_REPO", "设置 README 仓库路径"));
}

}  // namespace quarn::cli::group
