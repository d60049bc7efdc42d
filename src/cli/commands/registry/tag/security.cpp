// quarnctl registry tag security
#include <string>

#include "api/client/error.h"
#include "api/ops/registry_packages.h"
#include "cli/commands/registry/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::cli::registry::tag {
namespace {

using namespace defs;

// Shows the security overview of one tag: SBOM, vulnerabilities and licenses. Run fetches the
// overview, sorts out the failures that deserve their own message, then prints either the whole
// reply as JSON or one small table for each part present. The sections share a flag that places
// the empty lines between them.
struct SecurityArgs {
  std::string pkg_type;
  std::string name;
  std::string tag;
  std::string registry;
};

// Three states: an absent value gives a dash, so unknown is not mistaken for disabled.
std::string scan_enable_text(const std::optional<bool>& enable) {
  if (!enable) return "-";
  return *enable ? "已启用" : "未启用";
}

// An empty line between sections, none before the first.
void print_scan_section_title(Context& ctx, std::string_view title, bool& printed) {
  if (printed) ctx.out().print("\n");
  ctx.out().print("{}:\n", title);
  // The flag belongs to the caller and is passed by reference; setting it here makes the next
  // title start with an empty line.
  printed = true;
}

void run(Context& ctx, const SecurityArgs& a) {
  const auto& client = ctx.client();
  api::OpenAPIArtifactOverview o;
  try {
    o = api::get_artifact_security_overview(client, a.registry, a.pkg_type, a.name, a.tag);
  } catch (const api::ApiError& e) {
    // Not found counts as an ordinary outcome: a notice goes to err and the command ends without
    // an error, in JSON mode too.
    if (e.kind() == api::ApiError::Kind::NotFound) {
      ctx.err().print("未找到制品安全概览，该制品可能尚未完成安全扫描\n");
      return;
    }
    // A 503, say, becomes a hint to retry, with the original error wrapped inside. In JSON mode,
    // and for other errors such as a 403, the original is rethrown unchanged.
    if (e.kind() == api::ApiError::Kind::HttpStatus && e.status() >= 500 && e.status() <= 599 && !ctx.json())
      throw Error::wrap("上游制品安全扫描服务暂不可用（HTTP 5xx），稍后重试；`--json` 可查看原始响应", e);
    throw;
  }
  if (ctx.json()) {
    // This comes before the check for missing parts, so JSON mode prints the overview even when
    // all three are absent.
    core::print_json(ctx, o);
    return;
  }
  if (!o.artifact_sbom && !o.artifact_vulnerability && !o.artifact_license) {
    ctx.err().print("该制品暂无安全扫描数据\n");
    return;
  }
  using core::format_optional_number;
  bool printed = false;
  if (const auto& s = o.artifact_sbom) {
    print_scan_section_title(ctx, "SBOM", printed);
    tui::Table t({tui::table_column("STATUS", 10), tui::table_column("COMPONENTS", 12)});
    // The component count is a fixed dash; only the status comes from the reply.
    tui::table_add_row(t, {scan_enable_text(s->enable), "-"});
    print_table(ctx, t);
  }
  if (const auto& v = o.artifact_vulnerability) {
    print_scan_section_title(ctx, "漏洞", printed);
    tui::Table t({tui::table_column("STATUS", 10), tui::table_column("TOTAL", 8), tui::table_column("CRITICAL", 10),
                  tui::table_column("HIGH", 8), tui::table_column("MEDIUM", 8), tui::table_column("LOW", 8)});
    // Cells follow the column order above; TOTAL is taken from the open count, not summed from the
    // severities.
    tui::table_add_row(t,
                       {scan_enable_text(v->enable), format_optional_number(v->open),
                        format_optional_number(v->critical_vul_open_cnt), format_optional_number(v->high_vul_open_cnt),
                        format_optional_number(v->medium_vul_open_cnt), format_optional_number(v->low_vul_open_cnt)});
    print_table(ctx, t);
  }
  if (const auto& l = o.artifact_license) {
    print_scan_section_title(ctx, "许可证", printed);
    tui::Table t({tui::table_column("STATUS", 10), tui::table_column("HIGH", 8), tui::table_column("MEDIUM", 8),
                  tui::table_column("LOW", 8), tui::table_column("UNKNOWN", 10)});
    // UNKNOWN shows na_risk_cnt.
    tui::table_add_row(t, {scan_enable_text(l->enable), format_optional_number(l->high_risk_cnt),
                           format_optional_number(l->medium_risk_cnt), format_optional_number(l->low_risk_cnt),
                           format_optional_number(l->na_risk_cnt)});
    print_table(ctx, t);
  }
}

}  // namespace

Command security_command() {
  return Cmd<SecurityArgs>("security", run)
      .about_("查看制品标签安全概览")
      .after_help_(sections(
          {{"顶层", {"artifact_license", "artifact_sbom", "artifact_vulnerability"}},
           {"artifact_sbom", {"enable"}},
           {"artifact_vulnerability",
            {"critical_vul_open_cnt", "enable", "high_vul_open_cnt", "low_vul_open_cnt", "medium_vul_open_cnt",
             "open"}},
           {"artifact_license", {"enable", "high_risk_cnt", "low_risk_cnt", "medium_risk_cnt", "na_risk_cnt"}}}))
      .arg(&SecurityArgs::pkg_type, pkg_type_pos())
      .arg(&SecurityArgs::name, name_pos())
      .arg(&SecurityArgs::tag, tag_pos())
      .arg(&SecurityArgs::registry, registry_opt());
}

}  // namespace quarn::cli::registry::tag
