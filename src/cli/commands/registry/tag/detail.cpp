// quarnctl registry tag detail
#include <optional>
#include <string>

#include "api/ops/registry_packages.h"
#include "cli/commands/registry/common.h"
#include "cli/kit/def_helpers.h"
#include "core/output.h"

namespace quarn::cli::registry::tag {
namespace {

using namespace defs;

// Fetches the detail of one tag and prints it as JSON. The positional arguments name the tag,
// while the optional architecture travels separately in the query.
struct DetailArgs {
  std::string pkg_type;
  std::string name;
  std::string tag;
  std::string registry;
  std::optional<std::string> arch;
};

// Always JSON: the detail has no table form.
void run(Context& ctx, const DetailArgs& a) {
  const auto& client = ctx.client();
  api::TagDetailQuery query;
  // Without --arch the optional stays empty and the query names no architecture; with --arch
  // linux/amd64 that text is passed on unchanged.
  query.arch = a.arch;
  core::print_json(ctx, api::get_package_tag_detail(client, a.registry, a.pkg_type, a.name, a.tag, query));
}

}  // namespace

// The positional order is type, name, tag.
Command detail_command() {
  return Cmd<DetailArgs>("detail", run)
      .about_("查看标签详情")
      .arg(&DetailArgs::pkg_type, pkg_type_pos())
      .arg(&DetailArgs::name, name_pos())
      .arg(&DetailArgs::tag, tag_pos())
      .arg(&DetailArgs::registry, registry_opt())
      .arg(&DetailArgs::arch, opt("arch", "ARCH", "架构（Docker 制品时指定，如 linux/amd64）"));
}

}  // namespace quarn::cli::registry::tag
