// quarnctl registry member add
#include <string>

#include "api/ops/registries.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::registry::member {
namespace {

using namespace defs;

struct AddArgs {
  std::string registry;
  std::string username;
  // The same default is repeated in add_command, where the help text names it too, so the three
  // places have to change together.
  std::string role = "Developer";
};

void run(Context& ctx, const AddArgs& a) {
  // The role goes as typed; the platform judges it.
  api::MemberAccessBody body;
  body.access_level = a.role;
  body.is_outside_collaborator = false;
  // The success line below is reached only if this call returns; an exception from it leaves run
  // first.
  api::add_registry_member(ctx.client(), a.registry, a.username, body);
  ctx.err().print("✓ 已将 {} 添加为 {} 的 {} 成员\n", a.username, a.registry, a.role);
}

}  // namespace

// The short form -r belongs to the role here, whereas the package and tag commands use it for the
// registry.
Command add_command() {
  return Cmd<AddArgs>("add", run)
      .about_("添加制品库成员")
      .arg(&AddArgs::registry, pos("registry", "REGISTRY", "制品库路径（如 `group/registry-slug`）").required_())
      .arg(&AddArgs::username, pos("username", "USERNAME", "用户名").required_())
      .arg(&AddArgs::role, opt("role", "ROLE", "权限等级（Guest/Reporter/Developer/Master/Owner，默认 Developer）")
                               .short_('r')
                               .default_("Developer"));
}

}  // namespace quarn::cli::registry::member
