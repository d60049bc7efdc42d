// quarnctl group quota
#include <string>

#include <fmt/format.h>

#include "api/client/error.h"
#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

// Shows a group's resource quotas in one of two forms. By default run fetches the special amounts,
// whose figures arrive in display units with a description and an expiry; with the monthly flag it
// fetches total and free quotas in raw units and formats them row by row. The branches use
// separate requests and response types, so their JSON differs too. Both pass API errors through
// the same hint about top-level groups.
struct QuotaArgs {
  std::string group;
  bool monthly = false;
};

// Writes one row from a quota item, using the same formatter for both figures. The formatter has
// to match the unit of the item, since nothing but a bare number reaches it.
void add_quota_row(tui::Table& table, const char* label, const std::optional<api::QuotaItem>& item,
                   std::string (*format)(std::int64_t)) {
  // Two levels may be absent, the item and its field, and both count as 0: an item with total 5
  // and no free value gives format(5) and format(0), and a missing item gives format(0) twice.
  const std::int64_t total = item ? item->total.value_or(0) : 0;
  const std::int64_t free = item ? item->free.value_or(0) : 0;
  tui::table_add_row(table, {label, format(total), format(free)});
}

// Gives the size formatter the exact signature that the function pointer in add_quota_row needs.
std::string size_text(std::int64_t bytes) { return core::format_size(bytes); }

void run(Context& ctx, const QuotaArgs& a) {
  const auto& client = ctx.client();
  // Built ahead of both requests because either catch block may need it.
  const std::string hint =
      fmt::format("提示: `group quota` 仅顶级组织可用。请改为 `quarnctl group quota {}`", top_level_group(a.group));
  if (!a.monthly) {
    // Declared outside the try block so that the result outlives it; the block covers the request
    // alone, and errors while printing get no hint.
    api::SpecialAmount s;
    try {
      s = api::get_group_special_amount(client, a.group);
    } catch (const api::ApiError& e) {
      // The caught error is replaced by the one append_error_hint builds from it, the marker text
      // and the hint.
      throw append_error_hint(e, "资源非根组织", hint);
    }
    // JSON leaves before the table, so absent amounts are not turned into zeros there.
    if (ctx.json()) return core::print_json(ctx, s);
    tui::Table table({tui::table_column("资源类型", 20), tui::table_column("额度", 16), tui::table_column("说明", 20),
                      tui::table_column("过期时间", 20)});
    // Captures the table by reference, so each call below appends to it and the order of calls is
    // the order of rows.
    auto row = [&](const char* label, const std::optional<std::int64_t>& amount, const char* unit,
                   const std::optional<std::string>& desc, const std::optional<std::string>& expire) {
      // The unit is plain text after the number, with no conversion: 12 with GiB prints "12 GiB",
      // and an absent amount prints "0 GiB".
      tui::table_add_row(
          table, {label, fmt::format("{} {}", amount.value_or(0), unit), desc.value_or(""), expire.value_or("")});
    };
    row("构建算力", s.compute_build_corehour, "核时", s.compute_build_desc, s.compute_build_expire);
    row("构建 GPU 算力", s.compute_build_gpu_corehour, "核时", s.compute_build_gpu_desc, s.compute_build_gpu_expire);
    row("开发算力", s.compute_develop_corehour, "核时", s.compute_develop_desc, s.compute_develop_expire);
    row("开发 GPU 算力", s.compute_develop_gpu_corehour, "核时", s.compute_develop_gpu_desc,
        s.compute_develop_gpu_expire);
    row("Git 存储", s.storage_git_gib, "GiB", s.storage_git_desc, s.storage_git_expire);
    row("对象存储", s.storage_object_gib, "GiB", s.storage_object_desc, s.storage_object_expire);
    return print_table(ctx, table);
  }
  api::VolumeQuotaResp q;
  try {
    q = api::get_group_quota(client, a.group);
  } catch (const api::ApiError& e) {
    throw append_error_hint(e, "资源非根组织", hint);
  }
  if (ctx.json()) return core::print_json(ctx, q);
  tui::Table table(
      {tui::table_column("资源类型", 20), tui::table_column("总额度", 18), tui::table_column("免费额度", 18)});
  add_quota_row(table, "Git 存储", q.git_in_byte, size_text);
  add_quota_row(table, "对象存储", q.object_in_byte, size_text);
  add_quota_row(table, "构建算力", q.ci_in_sec, format_core_hours);
  add_quota_row(table, "构建 GPU 算力", q.ci_gpu_in_sec, format_core_hours);
  add_quota_row(table, "开发算力", q.dev_in_sec, format_core_hours);
  add_quota_row(table, "开发 GPU 算力", q.dev_gpu_in_sec, format_core_hours);
  add_quota_row(table, "Credit", q.credit_in_milli, format_credit);
  print_table(ctx, table);
}

}  // namespace

// The two help sections list the JSON fields of the two modes, so a field added to one response
// belongs in the matching section.
Command quota_command() {
  return Cmd<QuotaArgs>("quota", run)
      .section_("access", 1)
      .about_("查看组织特权额度")
      .after_help_(sections({{"默认（特权额度）",
                              {"compute_build_corehour",
                               "compute_build_desc",
                               "compute_build_expire",
                               "compute_build_gpu_corehour",
                               "compute_build_gpu_desc",
                               "compute_build_gpu_expire",
                               "compute_develop_corehour",
                               "compute_develop_desc",
                               "compute_develop_expire",
                               "compute_develop_gpu_corehour",
                               "compute_develop_gpu_desc",
                               "compute_develop_gpu_expire",
                               "credit",
                               "credit_desc",
                               "credit_expire",
                               "storage_git_desc",
                               "storage_git_expire",
                               "storage_git_gib",
                               "storage_object_desc",
                               "storage_object_expire",
                               "storage_object_gib"}},
                             {"--monthly",
                              {"ci_gpu_in_sec", "ci_in_sec", "credit_in_milli", "dev_gpu_in_sec", "dev_in_sec",
                               "git_in_byte", "object_in_byte"}}}))
      .arg(&QuotaArgs::group, group_pos())
      .arg(&QuotaArgs::monthly, flag("monthly", "查看组织各资源类型的当月总额度和免费额度"));
}

}  // namespace quarn::cli::group
