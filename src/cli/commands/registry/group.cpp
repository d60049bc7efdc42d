// registry: package registries of a group, their packages and tags.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace registry {
Command list_command();
Command delete_command();
Command member_group();
Command package_group();
Command tag_group();
}  // namespace registry

Command define_registry() {
  return top_level_command("registry")
      .sub(registry::list_command())
      .sub(registry::delete_command())
      .sub(registry::member_group())
      .sub(registry::package_group())
      .sub(registry::tag_group())
      .as_group();
}

}  // namespace quarn::cli
