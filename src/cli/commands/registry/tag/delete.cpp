// quarnctl registry tag delete
#include <string>

#include <fmt/format.h>
#include "api/ops/registry_packages.h"
#include "cli/commands/registry/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::registry::tag {
namespace {

using namespace defs;

// Deletes one tag of a package after a confirmation. The parsed arguments reach run, which builds
// the request path, asks, and only then sends the request, leaving the package itself out of the
// call.
struct DeleteArgs {
  std::string pkg_type;
  std::string name;
  std::string tag;
  std::string registry;
  bool yes = false;
};

void run(Context& ctx, const DeleteArgs& a) {
  const auto& client = ctx.client();
  // A path the request would refuse is refused before the question.
  (void)api::delete_package_tag.url(client, a.registry, a.pkg_type, a.name, a.tag);
  // The question shows type/name:tag, such as npm/app:1.0, so the user sees the exact target. A
  // refusal returns before the request.
  if (!confirm(ctx, fmt::format("确认删除标签 {}/{}:{}？", a.pkg_type, a.name, a.tag), a.yes)) return;
  api::delete_package_tag(client, a.registry, a.pkg_type, a.name, a.tag);
  // An exception from the request skips this notice.
  ctx.err().print("✓ 标签 {}/{}:{} 已删除\n", a.pkg_type, a.name, a.tag);
}

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .about_("删除制品标签")
      .arg(&DeleteArgs::pkg_type, pkg_type_pos())
      .arg(&DeleteArgs::name, name_pos())
      .arg(&DeleteArgs::tag, tag_pos())
      .arg(&DeleteArgs::registry, registry_opt())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::registry::tag
