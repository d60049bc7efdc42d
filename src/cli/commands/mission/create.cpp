// quarnctl mission create
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/ops/missions.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::mission {
namespace {

using namespace defs;

struct CreateArgs {
  std::string group;
  std::string name;
  std::optional<std::string> description;
  // Optional around the list, so that leaving out --repos stays distinct from giving a list; run
  // passes that difference on to the request body.
  std::optional<std::vector<std::string>> repos;
  std::optional<std::string> visibility;
};

// The group goes to create_mission as its own argument and the other values travel in the body.
// The reply is discarded, and the success line uses the name the user typed. It comes after the
// call, so a create that throws prints no success.
void run(Context& ctx, const CreateArgs& a) {
  const auto& client = ctx.client();
  api::CreateMissionBody body;
  body.description = a.description;
  body.name = a.name;
  body.repos = a.repos;
  body.visibility = a.visibility;
  (void)api::create_mission(client, a.group, body);
  ctx.err().print("✓ 任务集 {} 已创建\n", a.name);
}

}  // namespace

// possible() limits --visibility to the three listed words, so run does no check of its own.
Command create_command() {
  return Cmd<CreateArgs>("create", run)
      .about_("创建任务集")
      .arg(&CreateArgs::group, opt("group", "GROUP", "组织路径").short_('g').required_())
      .arg(&CreateArgs::name, opt("name", "NAME", "任务集名称").short_('n').required_())
      .arg(&CreateArgs::description, opt("description", "DESCRIPTION", "描述").short_('d'))
      .arg(&CreateArgs::repos, csv_list("repos", "REPOS", "关联仓库列表（逗号分隔）"))
      .arg(
          &CreateArgs::visibility,
          opt("visibility", "VISIBILITY", "可见性（public/private/secret）").possible({"public", "private", "secret"}));
}

}  // namespace quarn::cli::mission
