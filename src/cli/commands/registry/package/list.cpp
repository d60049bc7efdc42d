// quarnctl registry package list
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/registry/common.h"

namespace quarn::cli::registry::package {
namespace {

using namespace defs;

struct ListArgs {
  std::string pkg_type;
  std::string registry;
  std::optional<std::string> name;
  std::optional<std::string> ordering;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出制品")
      .after_help_(fields({"count", "description", "guarded", "is_dir", "labels", "last_artifact_name", "last_pusher",
                           "name", "package", "package_type", "pull_count", "recent_pull_count"}))
      .arg(&ListArgs::pkg_type, pkg_type_pos())
      .arg(&ListArgs::registry, registry_opt())
      .arg(&ListArgs::name, opt("name", "name", "NAME", "按名称搜索").short_('n'))
      .arg(&ListArgs::ordering, opt("ordering", "order", "ORDERING", "排序方式"));
}

}  // namespace quarn::cli::registry::package
