// quarnctl repo branch create
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::branch {
namespace {

using namespace defs;

struct CreateArgs {
  std::string name;
  std::optional<std::string> start;
};

}  // namespace

Command create_command() {
  return Cmd<CreateArgs>("create")
      .about_("创建新分支")
      .arg(&CreateArgs::name, pos("name", "NAME", "新分支名").required_())
      .arg(&CreateArgs::start,
           opt("start", "start", "REF", "起始点（分支名 / commit sha / tag 名，缺省走 HEAD）").short_('s'));
}

}  // namespace quarn::cli::repo::branch
