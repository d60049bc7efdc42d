// quarnctl label delete
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::label {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string name;
  bool yes = false;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete")
      .about_("删除标签")
      .arg(&DeleteArgs::name, pos("name", "NAME", "标签名称").required_())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::label
