// quarnctl repo fork
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct ForkArgs {
  std::optional<std::string> repo;
  std::int64_t limit = 30;
};

}  // namespace

Command fork_command() {
  return Cmd<ForkArgs>("fork")
      .about_("查看 Fork 列表")
      .after_help_(sections(
          {{"顶层", {"fork_tree_count", "forks"}},
           {"forks[]",
            {"created_at", "fork_count", "freeze", "nickname", "path", "user_freeze", "user_lock", "username"}}}))
      .arg(&ForkArgs::repo, repo_pos())
      .arg(&ForkArgs::limit, u32_opt("limit", "limit", "LIMIT", "最大列出数量", DefaultConst::U32_30).short_('L'));
}

}  // namespace quarn::cli::repo
