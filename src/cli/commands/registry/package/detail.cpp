// quarnctl registry package detail
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/registry/common.h"

namespace quarn::cli::registry::package {
namespace {

struct DetailArgs {
  std::string pkg_type;
  std::string name;
  std::string registry;
};

}  // namespace

Command detail_command() {
  return Cmd<DetailArgs>("detail")
      .about_("查看制品详情")
      .arg(&DetailArgs::pkg_type, pkg_type_pos())
      .arg(&DetailArgs::name, name_pos())
      .arg(&DetailArgs::registry, registry_opt());
}

}  // namespace quarn::cli::registry::package
