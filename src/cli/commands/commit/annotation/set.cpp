// quarnctl commit annotation set
#include <string>
#include <vector>

#include "cli/commands/commit/common.h"
#include "cli/commands/def_helpers.h"

namespace quarn::cli::commit::annotation {
namespace {

using namespace defs;

struct SetArgs {
  std::string sha;
  std::vector<std::string> pairs;
};

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set")
      .about_("设置 annotation（已有 key 会被覆盖；支持多个 key=value 一次设置）")
      .arg(&SetArgs::sha, sha_pos().required_())
      .arg(&SetArgs::pairs,
           pos("pairs", "KEY=VALUE", "一个或多个 `key=value` 对（必填，可多次指定）").multiple_().required_());
}

}  // namespace quarn::cli::commit::annotation
