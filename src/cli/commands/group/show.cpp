// quarnctl group show
#include <string>

#include <fmt/format.h>

#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

// Shows the details of one group, or opens its web page. With the web flag, run builds the address
// from the client's base address and the group path and returns before any API request, so the
// JSON setting plays no part there. Otherwise it fetches the group and prints JSON or a table in
// which some rows appear only when they have content.
struct ShowArgs {
  std::string group;
  bool web = false;
};

// Puts a group's own count beside the overall one: 3 and 12 give "3 (总计 12)". Absent counts show
// as 0.
std::string with_total(const std::optional<std::int64_t>& own, const std::optional<std::int64_t>& all) {
  return fmt::format("{} (总计 {})", own.value_or(0), all.value_or(0));
}

void run(Context& ctx, const ShowArgs& a) {
  const auto& client = ctx.client();
  if (a.web) {
    std::string url = client.web_url;
    // The base may or may not end in a slash; adding one only when needed keeps exactly one before
    // the path.
    if (!url.ends_with('/')) url += '/';
    url += a.group;
    ctx.err().print(fmt::format("正在打开 {}\n", url));
    return ctx.open_in_browser(url);
  }
  auto g = api::get_group(client, a.group);
  if (ctx.json()) return core::print_json(ctx, g);
  tui::Table table({tui::table_column("字段", 12), tui::table_column("值", 50)});
  tui::table_add_row(table, {"名称", g.name.value_or("")});
  tui::table_add_row(table, {"路径", g.path.value_or("")});
  // Skips absent and empty text alike, unlike the name and path rows, which stay with an empty
  // cell.
  auto optional_row = [&](const char* label, const std::optional<std::string>& v) {
    if (v && !v->empty()) tui::table_add_row(table, {label, *v});
  };
  optional_row("描述", g.description);
  optional_row("备注", g.remark);
  optional_row("域名", g.domain);
  optional_row("邮箱", g.email);
  optional_row("网站", g.site);
  tui::table_add_row(table, {"成员", with_total(g.member_count, g.all_member_count)});
  tui::table_add_row(table, {"子组织", with_total(g.sub_group_count, g.all_sub_group_count)});
  tui::table_add_row(table, {"仓库", with_total(g.sub_repo_count, g.all_sub_repo_count)});
  tui::table_add_row(table, {"关注者", std::to_string(g.follow_count.value_or(0))});
  optional_row("创建时间", g.created_at);
  // The status row appears for a frozen group only; no row means false or absent.
  if (g.freeze.value_or(false)) tui::table_add_row(table, {"状态", "已冻结"});
  print_table(ctx, table);
}

}  // namespace

Command show_command() {
  return Cmd<ShowArgs>("show", run)
      .section_("core", 2)
      .about_("查看组织详情（alias `view`）")
      .alias("view")
      .after_help_(append_json_fields_help_flat(with_access_role()))
      .arg(&ShowArgs::group, group_pos())
      .arg(&ShowArgs::web, flag("web", "在浏览器中打开").short_('w'));
}

}  // namespace quarn::cli::group
