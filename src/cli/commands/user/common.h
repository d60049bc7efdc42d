#pragma once
// What the user commands share: the profile field list, the optional
// USERNAME and the two follow lists' shape.
#include <cstdint>
#include <string>
#include <utility>

#include "cli/commands/def_helpers.h"
#include "cli/value_enums.h"

namespace quarn::cli::user {

inline constexpr const char* kOptionalUser = "用户名（不指定则查看当前用户）";

inline std::string profile_fields() {
  return defs::fields({"address",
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
                       "social_mp_qrcode"});
}

// followers / following: an optional USERNAME and --limit.
template <class T>
Cmd<T> follow_list(Cmd<T> c, const char* about) {
  return std::move(c)
      .about_(about)
      .after_help_(defs::fields({"freeze", "is_following", "locked", "nickname", "username"}))
      .arg(&T::username, defs::pos("username", "USERNAME", kOptionalUser))
      .arg(&T::limit, defs::opt("limit", "limit", "LIMIT", "最大数量")
                          .short_('L')
                          .range(ValueType::U32, 0, UINT32_MAX)
                          .default_(default_text(DefaultConst::U32_100)));
}

}  // namespace quarn::cli::user
