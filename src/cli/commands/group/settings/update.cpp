// quarnctl group settings update
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group::settings {
namespace {

using namespace defs;

// Changes selected settings of a group and leaves the others out of the request body. Each option
// is optional in UpdateArgs, and run copies them into a body, refuses a body with nothing set,
// then sends it. The optionals must survive the whole way, because 0 is a real value here and has
// to differ from an option not given.
struct UpdateArgs {
  std::string group;
  std::optional<std::int32_t> hide_members;
  std::optional<std::int32_t> hide_sub_groups;
  std::optional<std::int32_t> group_protection;
  // Already 64 bits wide, so it goes into the body without the widening the other options need.
  std::optional<std::int64_t> npc_price_limit;
  std::optional<std::int32_t> show_watermark;
};

// Builds an option limited to the 32-bit range, matching the fields it fills. Negative values are
// allowed as input, so -1 is read as a value and not as another option.
Arg i32_opt(const char* long_name, const char* value_name, const char* help) {
  return opt(long_name, value_name, help).range(ValueType::I32, INT32_MIN, INT32_MAX).allow_negative_numbers_();
}

void run(Context& ctx, const UpdateArgs& a) {
  // The body holds 64-bit optionals. Returning nullopt keeps an absent option absent, where
  // value_or(0) would send a 0 and switch the setting off.
  auto widen = [](const std::optional<std::int32_t>& v) -> std::optional<std::int64_t> {
    if (v) return *v;
    return std::nullopt;
  };
  api::GroupSettingsBody body{.email_verification = std::nullopt,
                              .group_protection = widen(a.group_protection),
                              .hide_members = widen(a.hide_members),
                              .hide_sub_groups = widen(a.hide_sub_groups),
                              .npc_price_limit = a.npc_price_limit,
                              .show_private_repo_watermark = widen(a.show_watermark),
                              .values = std::nullopt};
  // A default body has no field set, so equality means no option was given. With hide-members 0
  // the field holds 0, the bodies differ and the update goes ahead.
  if (body == api::GroupSettingsBody{})
    throw Error(
        "至少指定一个配置项（--hide-members / --hide-sub-groups / --group-protection / --npc-price-limit / "
        "--show-watermark），仅查看请用 `quarnctl group settings show <GROUP>`");
  api::update_group_settings(ctx.client(), a.group, body);
  ctx.err().print(fmt::format("✓ 组织 {} 配置已更新\n", a.group));
}

}  // namespace

Command update_command() {
  return Cmd<UpdateArgs>("update", run)
      .about_("更新组织配置")
      .arg(&UpdateArgs::group, group_pos())
      .arg(&UpdateArgs::hide_members, i32_opt("hide-members", "HIDE_MEMBERS", "隐藏成员列表（0=否, 1=是）"))
      .arg(&UpdateArgs::hide_sub_groups, i32_opt("hide-sub-groups", "HIDE_SUB_GROUPS", "隐藏子组织（0=否, 1=是）"))
      .arg(&UpdateArgs::group_protection, i32_opt("group-protection", "GROUP_PROTECTION", "组织保护（0=关闭, 1=开启）"))
      .arg(&UpdateArgs::npc_price_limit,
           opt("npc-price-limit", "NPC_PRICE_LIMIT",
               "NPC 价格上限，单位毫元/百万 token（1 毫元 = 0.001 单位货币，0 表示不限制）")
               .range(ValueType::I64, INT64_MIN, INT64_MAX)
               .allow_negative_numbers_())
      .arg(&UpdateArgs::show_watermark, i32_opt("show-watermark", "SHOW_WATERMARK", "显示私有仓库水印（0=否, 1=是）"));
}

}  // namespace quarn::cli::group::settings
