// quarnctl group update
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

// Edits the profile fields of a group, sending the ones that were given. Each option lands in an
// optional of UpdateArgs, and run moves them into a request body, refuses an empty one and makes a
// single call. An absent option stays absent in the body, which sets it apart from an option
// holding an empty string.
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

void run(Context& ctx, const UpdateArgs& a) {
  // The README repository is named by path; its id stays unset because no option supplies one.
  api::UpdateGroupBody body{.description = a.description,
                            .domain = a.domain,
                            .email = a.email,
                            .readme_repo_id = std::nullopt,
                            .readme_repo_path = a.readme_repo,
                            .remark = a.remark,
                            .site = a.site,
                            .social_mp = a.social_mp};
  // Catches a call with no option by comparing with a default body. An empty description still
  // counts as set, so it passes and is sent. A new field needs a place in the body above, or
  // giving it alone would end here.
  if (body == api::UpdateGroupBody{})
    throw Error(
        "请至少指定一个修改项（--description、--remark、--email、--site、--domain、--social-mp、--readme-repo）");
  api::update_group(ctx.client(), a.group, body);
  ctx.err().print(fmt::format("✓ 组织 {} 信息已更新\n", a.group));
}

}  // namespace

// The domain option shares its name with a global one and is marked as shadowing it, so within
// this command it means the group's domain.
Command update_command() {
  return Cmd<UpdateArgs>("update", run)
      .section_("manage", 1)
      .about_("更新组织信息")
      .arg(&UpdateArgs::group, group_pos())
      .arg(&UpdateArgs::description, opt("description", "DESCRIPTION", "更新描述").short_('d'))
      .arg(&UpdateArgs::remark, opt("remark", "REMARK", "更新备注").short_('r'))
      .arg(&UpdateArgs::email, opt("email", "EMAIL", "更新联系邮箱").short_('e'))
      .arg(&UpdateArgs::site, opt("site", "SITE", "更新网站").short_('s'))
      .arg(&UpdateArgs::domain, opt("domain", "DOMAIN", "更新域名").shadows_global_())
      .arg(&UpdateArgs::social_mp, opt("social-mp", "SOCIAL_MP", "更新社交媒体公众号"))
      .arg(&UpdateArgs::readme_repo, opt("readme-repo", "README_REPO", "设置 README 仓库路径"));
}

}  // namespace quarn::cli::group
