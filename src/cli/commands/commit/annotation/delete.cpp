// quarnctl commit annotation delete
#include <string>

#include "cli/commands/commit/common.h"
#include "cli/commands/def_helpers.h"

namespace quarn::cli::commit::annotation {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string sha;
  std::string key;
  bool yes = false;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete")
      .about_("删除指定 annotation key（alias `rm`）")
      .alias("rm")
      .arg(&DeleteArgs::sha, sha_pos().required_())
      .arg(&DeleteArgs::key, pos("key", "KEY", "要删除的 annotation key（必填）").required_())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::commit::annotation
