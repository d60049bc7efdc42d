// quarnctl registry delete
#include <string>

#include <fmt/format.h>

#include "api/ops/registries.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::registry {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string registry;
  bool yes = false;
};

void run(Context& ctx, const DeleteArgs& a) {
  const auto& client = ctx.client();
  // A path the request would refuse is refused before the question, so that
  // "yes" is never asked for something that cannot be deleted.
  (void)api::ops::RegistryPath::encode(a.registry);
  if (!confirm(ctx, fmt::format("确认删除制品库 {}？此操作不可恢复！", a.registry), a.yes)) return;
  api::delete_registry(client, a.registry);
  ctx.err().print("✓ 制品库 {} 已删除\n", a.registry);
}

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .about_("删除制品库")
      .arg(&DeleteArgs::registry, pos("registry", "REGISTRY", "制品库路径").required_())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::registry
