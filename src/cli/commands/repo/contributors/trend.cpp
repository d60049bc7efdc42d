// quarnctl repo contributors trend
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::contributors {
namespace {

using namespace defs;

struct TrendArgs {
  std::optional<std::string> repo;
  std::int64_t limit = 30;
  bool exclude_external = false;
};

}  // namespace

Command trend_command() {
  return Cmd<TrendArgs>("trend")
      .about_("贡献者提交趋势（按周聚合，含新增/删除行数）")
      .after_help_(
          sections({{"顶层", {"meta", "repo_data", "user_total", "users_data", "week_total", "with_line_counts"}},
                    {"meta", {"gen_branch", "gen_hash", "updated_at"}},
                    {"repo_data[]", {"a", "c", "d", "w"}},
                    {"users_data[]", {"author", "commit_count", "weeks"}}}))
      .arg(&TrendArgs::repo, repo_pos(kRepoPosShortHelp))
      .arg(&TrendArgs::limit, u32_opt("limit", "limit", "LIMIT", "贡献者数量上限", DefaultConst::U32_30).short_('L'))
      .arg(&TrendArgs::exclude_external, flag("exclude_external", "exclude-external", "排除外部用户"));
}

}  // namespace quarn::cli::repo::contributors
