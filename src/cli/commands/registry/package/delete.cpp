// quarnctl registry package delete
#include <string>

#include <fmt/format.h>
#include "api/ops/registry_packages.h"
#include "cli/commands/registry/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::registry::package {
namespace {

using namespace defs;

// Deletes one package from a registry after a confirmation. The parsed arguments reach run, which
// builds the request path first, then asks, then sends the request.
struct DeleteArgs {
  std::string pkg_type;
  std::string name;
  std::string registry;
  bool yes = false;
};

void run(Context& ctx, const DeleteArgs& a) {
  const auto& client = ctx.client();
  // A path the request would refuse is refused before the question.
  (void)api::delete_package.url(client, a.registry, a.pkg_type, a.name);
  // A refusal ends the command normally, with nothing sent. The yes flag goes to confirm, so the
  // question is still asked from this one place.
  if (!confirm(ctx, fmt::format("确认删除制品 {}/{}？", a.pkg_type, a.name), a.yes)) return;
  api::delete_package(client, a.registry, a.pkg_type, a.name);
  // Reached only when the call above did not throw.
  ctx.err().print("✓ 制品 {}/{} 已删除\n", a.pkg_type, a.name);
}

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .about_("删除制品")
      .arg(&DeleteArgs::pkg_type, pkg_type_pos())
      .arg(&DeleteArgs::name, name_pos())
      .arg(&DeleteArgs::registry, registry_opt())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::registry::package
