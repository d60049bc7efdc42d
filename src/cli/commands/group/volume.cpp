// quarnctl group volume
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

struct VolumeArgs {
  std::optional<std::string> group;
  // As typed (YYYY-MM or YYYYMM); the parser has checked it.
  std::optional<std::string> month;
  bool repos = false;
};

// A month given as YYYY-MM or YYYYMM as YYYYMM, or the reason it is refused.
std::expected<std::string, std::string> parse_month_arg(const std::string& value) {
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
    month = value.substr(0, 4) + value.substr(5);
  } else {
    return std::unexpected("月份 `" + value + "` 格式无效，应为 YYYY-MM 或 YYYYMM");
  }
  int mm = (month[4] - '0') * 10 + (month[5] - '0');
  if (mm < 1 || mm > 12) return std::unexpected("月份 `" + value + "` 无效，月份应为 01 到 12");
  return month;
}

}  // namespace

Command volume_command() {
  return Cmd<VolumeArgs>("volume")
      .about_("查看组织资源用量")
      .after_help_(sections({{"默认",
                              {"ci_gpu_in_sec", "ci_in_sec", "credit_in_milli", "dev_gpu_in_sec", "dev_in_sec",
                               "freeze_ci_gpu_in_sec", "freeze_ci_in_sec", "freeze_credit_in_milli",
                               "freeze_dev_gpu_in_sec", "freeze_dev_in_sec", "git_in_byte", "object_in_byte"}},
                             {"--repos[]", {"is_deleted", "resource_id", "resource_type", "slug", "volume"}}}))
      .arg(&VolumeArgs::group, pos("group", "GROUP", "组织路径（默认当前仓库所属的顶级组织）"))
      .arg(&VolumeArgs::month,
           opt("month", "month", "YYYY-MM",
               "查询月份，接受 YYYY-MM 或 YYYYMM（传给服务端时统一为 YYYYMM；--repos 不支持月份筛选）")
               .check_([](const std::string& v) -> std::optional<std::string> {
                 auto r = parse_month_arg(v);
                 if (r) return std::nullopt;
                 return r.error();
               })
               .conflicts({"repos"}))
      .arg(&VolumeArgs::repos, flag("repos", "repos", "分页拉取并显示各仓库的 Git 存储用量").conflicts({"month"}));
}

}  // namespace quarn::cli::group
