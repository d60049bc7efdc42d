// quarnctl registry tag security
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/registry/common.h"

namespace quarn::cli::registry::tag {
namespace {

using namespace defs;

struct SecurityArgs {
  std::string pkg_type;
  std::string name;
  std::string tag;
  std::string registry;
};

}  // namespace

Command security_command() {
  return Cmd<SecurityArgs>("security")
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
