// quarnctl group volume
#include <algorithm>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "api/client/error.h"
#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

// Shows what a group has used, either as totals per resource or as Git storage per repository. run
// settles the group first, from the argument or the current repository, then takes one of two
// branches, each with its own request, JSON and table. A month applies to the totals alone: the
// parser checks it with parse_month_arg, and run calls the same function again to get the normal
// form. API errors in both branches receive the same hint.
struct VolumeArgs {
  std::optional<std::string> group;
  // As typed (YYYY-MM or YYYYMM); the parser has checked it.
  std::optional<std::string> month;
  // Declared as conflicting with the month option from both sides, so the repository branch can
  // ignore the month.
  bool repos = false;
};

// A month given as YYYY-MM or YYYYMM as YYYYMM, or the reason it is refused.
std::expected<std::string, std::string> parse_month_arg(const std::string& value) {
  // True for an empty string as well, so the length tests come first in the conditions below.
  auto digits = [](std::string_view s) {
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  std::string month;
  if (value.size() == 6 && digits(value)) {
    month = value;
  } else if (value.size() == 7 && value[4] == '-' && digits(std::string_view(value).substr(0, 4)) &&
             digits(std::string_view(value).substr(5))) {
    // Drops the dash: "2024-05" becomes "2024" plus "05", giving "202405".
    month = value.substr(0, 4) + value.substr(5);
  } else {
    return std::unexpected("月份 `" + value + "` 格式无效，应为 YYYY-MM 或 YYYYMM");
  }
  // Both forms are six digits by now, so indexes 4 and 5 exist and hold the month. "202413" gives
  // 1 * 10 + 3 = 13 and is refused, as is "202400" with 0. The year is not limited.
  int mm = (month[4] - '0') * 10 + (month[5] - '0');
  if (mm < 1 || mm > 12) return std::unexpected("月份 `" + value + "` 无效，月份应为 01 到 12");
  return month;
}

void run(Context& ctx, const VolumeArgs& a) {
  const auto& client = ctx.client();
  // The current repository is looked up only when no group was typed, so the command can name a
  // group without relying on one.
  const std::string group = a.group ? *a.group : top_level_group(ctx.repo());
  const std::string hint =
      fmt::format("提示: `group volume` 仅顶级组织可用。请改为 `quarnctl group volume {}`", top_level_group(group));
  if (!a.repos) {
    std::optional<std::string> month;
    // Dereferencing the result without a test relies on the option's check having refused bad
    // values; dropping that check would make this undefined behaviour. With no month given, the
    // query leaves the field unset.
    if (a.month) month = *parse_month_arg(*a.month);
    api::VolumeUsedResp u;
    try {
      u = api::get_group_volume(client, group, api::VolumeQuery{.month = month});
    } catch (const api::ApiError& e) {
      throw append_error_hint(e, "资源非根组织", hint);
    }
    if (ctx.json()) return core::print_json(ctx, u);
    auto n = [](const std::optional<std::int64_t>& v) { return v.value_or(0); };
    tui::Table table(
        {tui::table_column("资源类型", 20), tui::table_column("已使用", 18), tui::table_column("冻结", 18)});
    // Storage has no frozen figure in these rows, hence the dash; the compute and credit rows pair
    // each used value with its freeze field.
    tui::table_add_row(table, {"Git 存储", core::format_size(n(u.git_in_byte)), "-"});
    tui::table_add_row(table, {"对象存储", core::format_size(n(u.object_in_byte)), "-"});
    tui::table_add_row(table,
                       {"构建算力", format_core_hours(n(u.ci_in_sec)), format_core_hours(n(u.freeze_ci_in_sec))});
    tui::table_add_row(
        table, {"构建 GPU 算力", format_core_hours(n(u.ci_gpu_in_sec)), format_core_hours(n(u.freeze_ci_gpu_in_sec))});
    tui::table_add_row(table,
                       {"开发算力", format_core_hours(n(u.dev_in_sec)), format_core_hours(n(u.freeze_dev_in_sec))});
    tui::table_add_row(table, {"开发 GPU 算力", format_core_hours(n(u.dev_gpu_in_sec)),
                               format_core_hours(n(u.freeze_dev_gpu_in_sec))});
    tui::table_add_row(table,
                       {"Credit", format_credit(n(u.credit_in_milli)), format_credit(n(u.freeze_credit_in_milli))});
    return print_table(ctx, table);
  }
  std::vector<api::RepoVolume> repos;
  try {
    // The lambda fetches one page for the query that paginate_all hands it, and the pages end up
    // in one vector. An API error on any page leaves through the catch below, so no partial list
    // is printed.
    repos = api::paginate_all(api::ReposVolumeQuery{.type = "charge_type_git"}, [&](const api::ReposVolumeQuery& q) {
      return api::list_group_repos_volume(client, group, q);
    });
  } catch (const api::ApiError& e) {
    throw append_error_hint(e, "资源非根组织", hint);
  }
  // Comes before the empty check and the sort, so JSON shows an empty list as such and keeps the
  // order in which the entries were fetched.
  if (ctx.json()) return core::print_json(ctx, repos);
  if (repos.empty()) return ctx.err().print("没有找到仓库用量\n");
  // A stable sort keeps repositories that compare equal in fetched order, so the table does not
  // shuffle ties.
  std::stable_sort(repos.begin(), repos.end(), compare_volume_desc);
  tui::Table table({tui::table_column("仓库", 45), tui::table_column("Git 用量", 14), tui::table_column("状态", 8)});
  for (const auto& r : repos)
    tui::table_add_row(table, {r.slug.value_or(""), core::format_size(repo_volume_bytes(r)),
                               r.is_deleted.value_or(false) ? "已删除" : "正常"});
  print_table(ctx, table);
}

}  // namespace

Command volume_command() {
  return Cmd<VolumeArgs>("volume", run)
      .section_("access", 2)
      .about_("查看组织资源用量")
      .after_help_(sections({{"默认",
                              {"ci_gpu_in_sec", "ci_in_sec", "credit_in_milli", "dev_gpu_in_sec", "dev_in_sec",
                               "freeze_ci_gpu_in_sec", "freeze_ci_in_sec", "freeze_credit_in_milli",
                               "freeze_dev_gpu_in_sec", "freeze_dev_in_sec", "git_in_byte", "object_in_byte"}},
                             {"--repos[]", {"is_deleted", "resource_id", "resource_type", "slug", "volume"}}}))
      .arg(&VolumeArgs::group, pos("group", "GROUP", "组织路径（默认当前仓库所属的顶级组织）"))
      .arg(&VolumeArgs::month,
           opt("month", "YYYY-MM",
               "查询月份，接受 YYYY-MM 或 YYYYMM（传给服务端时统一为 YYYYMM；--repos 不支持月份筛选）")
               .check_([](const std::string& v) -> std::optional<std::string> {
                 // Turns the expected around for the parser, where nullopt means accepted and a
                 // string is the reason for refusal. The normalised month is dropped here, which
                 // is why run parses it again.
                 auto r = parse_month_arg(v);
                 if (r) return std::nullopt;
                 return r.error();
               })
               .conflicts({"repos"}))
      .arg(&VolumeArgs::repos, flag("repos", "分页拉取并显示各仓库的 Git 存储用量").conflicts({"month"}));
}

}  // namespace quarn::cli::group
