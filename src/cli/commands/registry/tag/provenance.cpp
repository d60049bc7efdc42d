// quarnctl registry tag provenance: the one command of the tree taking the
// package name and tag as options.
#include <string>

#include "api/ops/registry_packages.h"
#include "cli/commands/registry/common.h"
#include "cli/kit/def_helpers.h"
#include "core/output.h"

namespace quarn::cli::registry::tag {
namespace {

using namespace defs;

struct ProvenanceArgs {
  std::string pkg_type;
  std::string registry;
  std::string name;
  std::string tag;
};

// Always JSON: provenance has no table form.
void run(Context& ctx, const ProvenanceArgs& a) {
  const auto& client = ctx.client();
  core::print_json(ctx, api::get_package_tag_provenance(client, a.registry, a.pkg_type, a.name, a.tag));
}

}  // namespace

Command provenance_command() {
  return Cmd<ProvenanceArgs>("provenance", run)
      .about_("获取标签出生证明（SBOM / 供应链安全）")
      .arg(&ProvenanceArgs::pkg_type, pkg_type_pos("制品类型（docker / npm / pypi / maven / helm 等）"))
      .arg(&ProvenanceArgs::registry, registry_opt())
      .arg(&ProvenanceArgs::name, opt("name", "NAME", "制品名").short_('n').required_())
      .arg(&ProvenanceArgs::tag, opt("tag", "TAG", "Tag 名").short_('t').required_());
}

}  // namespace quarn::cli::registry::tag
