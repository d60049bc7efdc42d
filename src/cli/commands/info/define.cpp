/*
 * Builds the `info` command and its five optional views as one chain of names and help texts, with
 * no handler attached here, and returns the finished tree to its caller.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

using namespace defs;

// A name added to the fields() list changes the help of the user view, not what the view prints.
// The about texts of overview, repo, auth and config are written out again beside their handlers,
// so a new wording has to go in both places.
Command define_info() {
  // The views are optional sub-commands: `info` alone shows the overview.
  return top_level_command("info")
      .sub(Command("overview").about_("一屏概览（默认）：ASCII logo + USER / REPO / AUTH 分区卡"))
      .sub(Command("user").about_("当前认证用户的完整 profile").after_help_(fields({
          "address", "appearance", "appreciate_status", "avatar", "bio", "company", "created_at", "email",
          "follow_count", "follow_mission_count", "follow_repo_count", "follower_count", "freeze", "gender",
          "group_count", "id", "identity_providers", "is_following", "location", "locked", "mission_count",
          "nickname", "public_mission_count", "public_registry_count", "public_repo_count", "readme_repo_path",
          "registry_count", "repo_count", "reward_amount", "reward_count", "site", "stars_count", "type",
          "username", "verified", "verified_expire_in", "social_mp", "social_mp_qrcode"})))
      .sub(Command("repo").about_("当前仓库的完整元数据"))
      .sub(Command("auth").about_("精简认证摘要（详情请用 `quarnctl auth status`）"))
      .sub(Command("config").about_("CLI 自身配置（version / endpoint / domain / git remote / config）"));
}

}  // namespace quarn::cli
