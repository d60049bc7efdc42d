// quarnctl repo tag delete
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::tag {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string tag;
  bool yes = false;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete")
      .about_("删除 tag")
      .alias("rm")
      .arg(&DeleteArgs::tag, tag_pos())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo::tag
