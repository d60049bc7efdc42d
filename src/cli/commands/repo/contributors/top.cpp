// quarnctl repo contributors top
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"

namespace quarn::api {
struct UsersResult;
}  // namespace quarn::api

namespace quarn::cli::repo::contributors {
namespace {

using namespace defs;

struct TopArgs {
  std::optional<std::string> repo;
  std::uint32_t top = 10;
};

}  // namespace

Command top_command() {
  return Cmd<TopArgs>("top")
      .about_("活跃用户排名（按仓库数 / 星数）")
      .after_help_(fields_of<api::UsersResult>())
      .arg(&TopArgs::repo, repo_pos(kRepoPosShortHelp))
      .arg(&TopArgs::top, u32_opt("top", "top", "TOP", "返回用户数量", DefaultConst::U32_10).short_('n'));
}

}  // namespace quarn::cli::repo::contributors
