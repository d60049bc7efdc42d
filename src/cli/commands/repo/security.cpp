// quarnctl repo security
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct SecurityArgs {
  std::optional<std::string> repo;
  std::optional<std::string> types;
  std::optional<std::string> tab;
};

}  // namespace

Command security_command() {
  return Cmd<SecurityArgs>("security")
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
      .arg(&SecurityArgs::types, opt("types", "types", "TYPES",
                                     "扫描类型过滤（逗号分隔：`code_sensitive`,`code_vulnerability`,`code_issue`）")
                                     .short_('t'))
      .arg(&SecurityArgs::tab, opt("tab", "tab", "TAB", "查询类型：open/ignore/all（默认 all）"));
}

}  // namespace quarn::cli::repo
