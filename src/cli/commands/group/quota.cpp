// quarnctl group quota
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

struct QuotaArgs {
  std::string group;
  bool monthly = false;
};

}  // namespace

Command quota_command() {
  return Cmd<QuotaArgs>("quota")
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
      .arg(&QuotaArgs::monthly, flag("monthly", "monthly", "查看组织各资源类型的当月总额度和免费额度"));
}

}  // namespace quarn::cli::group
