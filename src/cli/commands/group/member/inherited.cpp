// quarnctl group member inherited
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

namespace quarn::cli::group::member {
namespace {

using namespace defs;

struct InheritedArgs {
  std::string group;
  std::optional<std::string> role;
  std::optional<std::string> search;
  std::int64_t limit = 100;
  std::int64_t page = 1;
};

}  // namespace

Command inherited_command() {
  return with_list_options(Cmd<InheritedArgs>("inherited")
                               .about_("列出组织继承成员（来自父组织）")
                               .after_help_(fields({"inherit_path", "total", "users"})));
}

}  // namespace quarn::cli::group::member
