// quarnctl registry package delete
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/registry/common.h"

namespace quarn::cli::registry::package {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string pkg_type;
  std::string name;
  std::string registry;
  bool yes = false;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete")
      .about_("删除制品")
      .arg(&DeleteArgs::pkg_type, pkg_type_pos())
      .arg(&DeleteArgs::name, name_pos())
      .arg(&DeleteArgs::registry, registry_opt())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::registry::package
