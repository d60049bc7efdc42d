// quarnctl group settings show
#include <string>

#include <fmt/format.h>

#include "api/client/error.h"
#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group::settings {
namespace {

using namespace defs;

// Prints the settings of one group as a two-column table, or the whole response as JSON. run
// fetches the settings, adds a hint to API errors, then writes the fixed rows with absent values
// shown as their defaults. Rows for email verification and the two raw value strings follow if
// they have content.
struct ShowArgs {
  std::string group;
};

// Joins with a comma and a space: "a" and "b" give "a, b". The separator depends on the output so
// far, so empty items at the front add none.
std::string join_comma(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& it : items) {
    if (!out.empty()) out += ", ";
    out += it;
  }
  return out;
}

// Adds a space after each comma, turning "a,b" into "a, b". It does not look at what follows, so
// "a, b" gets a second space and a final comma leaves a trailing one.
std::string spaced_commas(const std::string& s) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == ',') out += ' ';
  }
  return out;
}

void run(Context& ctx, const ShowArgs& a) {
  const auto& client = ctx.client();
  api::OrganizationSettingWithParent s;
  try {
    s = api::get_group_settings(client, a.group);
  } catch (const api::ApiError& e) {
    throw append_error_hint(
        e, "未实现", "提示: 该 group 层级 QUARN 服务端未实现 settings 查询。请尝试顶级组织或一级子组（不支持子子组）");
  }
  if (ctx.json()) return core::print_json(ctx, s);
  tui::Table table({tui::table_column("配置项", 24), tui::table_column("值", 30)});
  // The first switches are numbers in the response, hence the nonzero helper; the two parent flags
  // further down are booleans and use yes_no_text.
  tui::table_add_row(table, {"隐藏成员", nonzero_yes_no_text(s.hide_members.value_or(0))});
  tui::table_add_row(table, {"隐藏子组织", nonzero_yes_no_text(s.hide_sub_groups.value_or(0))});
  tui::table_add_row(table, {"组织保护", nonzero_yes_no_text(s.group_protection.value_or(0))});
  // Absent and 0 both mean no limit; a value of 500 prints as "500 毫元/百万 token".
  const std::int64_t limit = s.npc_price_limit.value_or(0);
  tui::table_add_row(table,
                     {"NPC 价格上限", limit != 0 ? fmt::format("{} 毫元/百万 token", limit) : std::string("不限制")});
  tui::table_add_row(table, {"私有仓库水印", nonzero_yes_no_text(s.show_private_repo_watermark.value_or(0))});
  tui::table_add_row(table, {"可显示成员（上级）", yes_no_text(s.can_show_members.value_or(false))});
  tui::table_add_row(table, {"可显示子组织（上级）", yes_no_text(s.can_show_sub_groups.value_or(false))});
  // Presence is tested before emptiness because the dereference needs a value; an empty list adds
  // no row.
  if (s.email_verification && !s.email_verification->empty())
    tui::table_add_row(table, {"邮箱验证", join_comma(*s.email_verification)});
  if (s.values && !s.values->empty()) tui::table_add_row(table, {"本组织配置", spaced_commas(*s.values)});
  if (s.root_values && !s.root_values->empty())
    tui::table_add_row(table, {"顶层组织配置", spaced_commas(*s.root_values)});
  print_table(ctx, table);
}

}  // namespace

Command show_command() {
  return Cmd<ShowArgs>("show", run)
      .about_("查看组织配置")
      .after_help_(fields({"can_show_members", "can_show_sub_groups", "can_show_watermark", "email_verification",
                           "group_protection", "hide_members", "hide_sub_groups", "npc_price_limit",
                           "root_email_verification", "root_group_protection", "root_npc_price_limit", "root_values",
                           "show_private_repo_watermark", "values"}))
      .arg(&ShowArgs::group, group_pos());
}

}  // namespace quarn::cli::group::settings
