// quarnctl repo security
#include <optional>
#include <string>

#include <cstdint>

#include <fmt/format.h>

#include "api/ops/repo_members.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct SecurityArgs {
  std::optional<std::string> repo;
  std::optional<std::string> types;
  std::optional<std::string> tab;
};

// Turns a sum into a table cell; the rows below add up their counts first and convert once.
std::string n(std::int64_t v) { return std::to_string(v); }
// Reads a missing count as 0, so a sum still works when the reply leaves some levels out: 3,
// nothing and 2 give 5.
std::int64_t z(const std::optional<std::int64_t>& v) { return v.value_or(0); }
// A missing switch counts as not enabled, the same reading the early exit in run uses.
const char* status(const std::optional<bool>& enable) { return enable.value_or(false) ? "已启用" : "未启用"; }

// Resolves the repository, fetches the overview once and prints it. The risk total and the notes
// go to ctx.err(), and only the table or the JSON is the result proper.
void run(Context& ctx, const SecurityArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  // The scan kinds and tab the user gave narrow the overview.
  api::SecurityOverviewQuery q;
  q.types = a.types;
  q.tab = a.tab;
  auto o = api::get_repo_security_overview(ctx.client(), repo, q);
  // Must come before the check for disabled scans, so that --json returns the whole record even
  // when nothing is enabled.
  if (ctx.json()) {
    core::print_json(ctx, o);
    return;
  }
  // Without this block neither the early exit nor the total applies, and the code goes straight on
  // to the table.
  if (o.risk_cnt) {
    const auto& r = *o.risk_cnt;
    // Only the three scans that have a table row are tested. If code_license_enable is the sole
    // true switch, the note is printed and no table follows.
    if (!r.code_sensitive_enable.value_or(false) && !r.code_vulnerability_enable.value_or(false) &&
        !r.code_issue_enable.value_or(false)) {
      ctx.err().print("安全扫描未启用\n");
      return;
    }
    ctx.err().print("风险总数：{}\n", z(r.total));
  }
  // Eight columns: each row below must supply eight cells in this order, with open and ignored
  // totals before the four severity levels.
  tui::Table table({tui::table_column("扫描类型", 18), tui::table_column("状态", 6), tui::table_column("开启", 6),
                    tui::table_column("忽略", 6), tui::table_column("严重", 6), tui::table_column("高", 6),
                    tui::table_column("中", 6), tui::table_column("低", 6)});
  // A row depends on the block being present, not on its switch, so a disabled scan still gets a
  // row with its status. The open total is summed from the levels: high 2, medium 3 and low 4 give
  // 9. The critical cell is a fixed "0" because no critical count is read for this scan, and the
  // ignored cell takes the ready-made total.
  if (const auto& s = o.code_sensitive) {
    tui::table_add_row(table,
                       {"敏感信息", status(s->enable), n(z(s->high_count) + z(s->medium_count) + z(s->low_count)),
                        n(z(s->ignored)), "0", n(z(s->high_count)), n(z(s->medium_count)), n(z(s->low_count))});
  }
  // Both totals are summed over four levels here. Open counts of 1 critical, 2 high, 0 medium and
  // 4 low show 7 in the open column, followed by the four single values.
  if (const auto& v = o.code_vulnerability) {
    tui::table_add_row(table, {"代码漏洞", status(v->enable),
                               n(z(v->critical_vul_open_cnt) + z(v->high_vul_open_cnt) + z(v->medium_vul_open_cnt) +
                                 z(v->low_vul_open_cnt)),
                               n(z(v->critical_vul_ignore_cnt) + z(v->high_vul_ignore_cnt) +
                                 z(v->medium_vul_ignore_cnt) + z(v->low_vul_ignore_cnt)),
                               n(z(v->critical_vul_open_cnt)), n(z(v->high_vul_open_cnt)), n(z(v->medium_vul_open_cnt)),
                               n(z(v->low_vul_open_cnt))});
  }
  // Follows the same pattern as the vulnerability row, but with differently named counters; the
  // plain *_count members are the ones shown as open.
  if (const auto& c = o.code_issue) {
    tui::table_add_row(
        table,
        {"代码问题", status(c->enable),
         n(z(c->critical_count) + z(c->high_count) + z(c->medium_count) + z(c->low_count)),
         n(z(c->critical_ignore_count) + z(c->high_ignore_count) + z(c->medium_ignore_count) + z(c->low_ignore_count)),
         n(z(c->critical_count)), n(z(c->high_count)), n(z(c->medium_count)), n(z(c->low_count))});
  }
  // Printed also without rows: the header tells which columns there would be.
  print_table(ctx, table);
}

}  // namespace

// The help lists the JSON fields by hand, block by block, so a field added to the record has to be
// added here too. It also names blocks the table never shows, such as code_license and skill_scan.
Command security_command() {
  return Cmd<SecurityArgs>("security", run)
      .section_("manage", 8)
      .about_("查看安全概览")
      .after_help_(sections(
          {{"顶层",
            {"code_issue", "code_license", "code_sbom", "code_sensitive", "code_vulnerability", "risk_cnt",
             "skill_scan"}},
           {"code_issue",
            {"critical_count", "critical_ignore_count", "enable", "high_count", "high_ignore_count", "ignored",
             "low_count", "low_ignore_count", "medium_count", "medium_ignore_count", "open"}},
           {"code_license", {"enable", "high_risk_cnt", "low_risk_cnt", "medium_risk_cnt", "na_risk_cnt"}},
           {"code_sbom", {"enable"}},
           {"code_sensitive",
            {"enable", "high_count", "high_ignore_count", "ignored", "low_count", "low_ignore_count", "medium_count",
             "medium_ignore_count", "open"}},
           {"code_vulnerability",
            {"critical_vul_ignore_cnt", "critical_vul_open_cnt", "enable", "high_vul_ignore_cnt", "high_vul_open_cnt",
             "ignored", "low_vul_ignore_cnt", "low_vul_open_cnt", "medium_vul_ignore_cnt", "medium_vul_open_cnt",
             "open"}},
           {"risk_cnt",
            {"code_issue_enable", "code_issue_risk_cnt", "code_license_enable", "code_license_risk_cnt",
             "code_sbom_enable", "code_sensitive_enable", "code_sensitive_risk_cnt", "code_vulnerability_enable",
             "code_vulnerability_risk_cnt", "enable", "skill_scan_enable", "skill_scan_risk_cnt", "total"}},
           {"skill_scan", {"enable", "high_risk_cnt", "low_risk_cnt", "medium_risk_cnt"}}}))
      .arg(&SecurityArgs::repo, repo_pos(kRepoPosShortHelp))
      .arg(&SecurityArgs::types,
           opt("types", "TYPES", "扫描类型过滤（逗号分隔：`code_sensitive`,`code_vulnerability`,`code_issue`）")
               .short_('t'))
      .arg(&SecurityArgs::tab, opt("tab", "TAB", "查询类型：open/ignore/all（默认 all）"));
}

}  // namespace quarn::cli::repo
