// quarnctl asset clean
#include <cstdint>
#include <optional>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::asset {
namespace {

using namespace defs;

struct CleanArgs {
  std::optional<std::uint32_t> keep_days;
  std::optional<std::uint32_t> keep_num;
  bool yes = false;
};

}  // namespace

Command clean_command() {
  return Cmd<CleanArgs>("clean")
      .about_("按策略批量清理 Commit 附件")
      .arg(&CleanArgs::keep_days,
           opt("keep_days", "keep-days", "KEEP_DAYS", "删除 N 天前提交的附件").range(ValueType::U32, 0, UINT32_MAX))
      .arg(&CleanArgs::keep_num,
           opt("keep_num", "keep-num", "KEEP_NUM", "保留最近 N 个有附件的 Commit").range(ValueType::U32, 0, UINT32_MAX))
      .arg(&CleanArgs::yes, yes_flag());
}

}  // namespace quarn::cli::asset
