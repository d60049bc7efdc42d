// quarnctl repo tag annotation delete
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::tag::annotation {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string tag;
  std::string key;
  bool yes = false;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete")
      .about_("删除指定 annotation key（alias `rm`）")
      .alias("rm")
      .arg(&DeleteArgs::tag, tag_pos())
      .arg(&DeleteArgs::key, pos("key", "KEY", "要删除的 annotation key").required_())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo::tag::annotation
