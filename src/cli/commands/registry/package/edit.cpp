// quarnctl registry package edit
#include <string>

#include "api/ops/registry_packages.h"
#include "cli/commands/registry/common.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli::registry::package {
namespace {

using namespace defs;

// Replaces the description of one package. The parsed text is copied into a request body, sent
// once, and followed by a short notice.
struct EditArgs {
  std::string pkg_type;
  std::string name;
  std::string registry;
  std::string description;
};

// The text goes as given: the platform enforces its own length limit.
void run(Context& ctx, const EditArgs& a) {
  const auto& client = ctx.client();
  api::PackageDescriptionBody body;
  // Only the description is set here, so the body carries no other change made by this command.
  body.description = a.description;
  (void)api::update_package_description(client, a.registry, a.pkg_type, a.name, body);
  // The reply is discarded above; this notice depends on the call returning without an exception.
  ctx.err().print("✓ 制品 {}/{} 的描述已更新\n", a.pkg_type, a.name);
}

}  // namespace

Command edit_command() {
  return Cmd<EditArgs>("edit", run)
      .about_("编辑制品描述")
      .arg(&EditArgs::pkg_type, pkg_type_pos())
      .arg(&EditArgs::name, name_pos())
      .arg(&EditArgs::registry, registry_opt())
      .arg(&EditArgs::description,
           opt("description", "TEXT", "新的制品描述（不超过 100 个字符）").short_('d').required_());
}

}  // namespace quarn::cli::registry::package
