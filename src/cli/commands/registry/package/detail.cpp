// quarnctl registry package detail
#include <string>

#include "api/ops/registry_packages.h"
#include "cli/commands/registry/common.h"
#include "cli/kit/def_helpers.h"
#include "core/output.h"

namespace quarn::cli::registry::package {
namespace {

// Fetches one package by registry, type and name and prints the reply as JSON. The parsed
// arguments pass straight from the command definition to run, which makes a single request.
struct DetailArgs {
  std::string pkg_type;
  std::string name;
  std::string registry;
};

// Always JSON: the detail has no table form.
void run(Context& ctx, const DetailArgs& a) {
  const auto& client = ctx.client();
  core::print_json(ctx, api::get_package_detail(client, a.registry, a.pkg_type, a.name));
}

}  // namespace

// Both positional arguments are registered in reading order, type before name; the registry is an
// option.
Command detail_command() {
  return Cmd<DetailArgs>("detail", run)
      .about_("查看制品详情")
      .arg(&DetailArgs::pkg_type, pkg_type_pos())
      .arg(&DetailArgs::name, name_pos())
      .arg(&DetailArgs::registry, registry_opt());
}

}  // namespace quarn::cli::registry::package
