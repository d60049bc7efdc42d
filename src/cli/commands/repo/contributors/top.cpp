// quarnctl repo contributors top
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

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
      .after_help_(fields({"address",
                           "appearance",
                           "appreciate_status",
                           "avatar",
                           "bio",
                           "company",
                           "created_at",
                           "email",
                           "follow_count",
                           "follow_mission_count",
                           "follow_repo_count",
                           "follower_count",
                           "freeze",
                           "gender",
                           "group_count",
                           "id",
                           "identity_providers",
                           "is_following",
                           "location",
                           "locked",
                           "mission_count",
                           "nickname",
                           "public_mission_count",
                           "public_registry_count",
                           "public_repo_count",
                           "readme_repo_path",
                           "registry_count",
                           "repo_count",
                           "reward_amount",
                           "reward_count",
                           "site",
                           "stars_count",
                           "type",
                           "username",
                           "verified",
                           "verified_expire_in",
                           "social_mp",
                           "social_mp_qrcode"}))
      .arg(&TopArgs::repo, repo_pos(kRepoPosShortHelp))
      .arg(&TopArgs::top, u32_opt("top", "top", "TOP", "返回用户数量", DefaultConst::U32_10).short_('n'));
}

}  // namespace quarn::cli::repo::contributors
