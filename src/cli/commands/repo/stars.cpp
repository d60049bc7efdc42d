// quarnctl repo stars
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct StarsArgs {
  std::optional<std::string> repo;
};

}  // namespace

Command stars_command() {
  return Cmd<StarsArgs>("stars")
      .about_("查看 Star 用户列表")
      .after_help_(sections({{"顶层", {"my_follow_count", "total", "users"}},
                             {"users[]",
                              {"appearance", "avatar", "created_at", "email", "freeze", "id", "is_follow", "locked",
                               "nickname", "stared_at", "type", "username", "verified", "verified_expire_in"}}}))
      .arg(&StarsArgs::repo, repo_pos());
}

}  // namespace quarn::cli::repo
