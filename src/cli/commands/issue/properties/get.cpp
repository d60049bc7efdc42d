// quarnctl issue properties get
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"

namespace quarn::cli::issue::properties {
namespace {

using namespace defs;

struct GetArgs {
  std::string number;
};

}  // namespace

Command get_command() {
  return Cmd<GetArgs>("get")
      .about_("查询指定 Issue 的自定义属性值")
      .after_help_(fields({"key", "name", "type", "value"}))
      .arg(&GetArgs::number, number_pos());
}

}  // namespace quarn::cli::issue::properties
