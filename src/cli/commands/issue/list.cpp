// quarnctl issue list
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct Issue;
}  // namespace quarn::api

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> state;
  std::optional<std::string> keyword;
  std::optional<std::string> priority;
  std::optional<std::string> labels;
  std::optional<std::string> author;
  std::optional<std::string> assignee;
  std::optional<std::string> closed_after;
  std::optional<std::string> closed_before;
  std::optional<std::string> updated_after;
  std::optional<std::string> updated_before;
  std::optional<std::string> sort;
  std::int64_t limit = 30;
  std::uint32_t stale_days = 0;
  bool wide = false;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出仓库的 Issue")
      .after_help_(fields_of<api::Issue>())
      .arg(
          &ListArgs::state,
          opt("state", "state", "STATE", "状态过滤（open/closed），默认 open").short_('s').possible({"open", "closed"}))
      .arg(&ListArgs::keyword, opt("keyword", "keyword", "KEYWORD", "关键词搜索").short_('k'))
      .arg(&ListArgs::priority, opt("priority", "priority", "PRIORITY", "优先级过滤（如 P0,P1）").short_('p'))
      .arg(&ListArgs::labels, opt("labels", "labels", "LABELS", "标签过滤（逗号分隔）").short_('l'))
      .arg(&ListArgs::author, opt("author", "author", "AUTHOR", "创建者过滤"))
      .arg(&ListArgs::assignee,
           opt("assignee", "assignee", "ASSIGNEE", "处理人过滤（- 表示未分配）").short_('a').allow_hyphen_values_())
      .arg(&ListArgs::closed_after, opt("closed_after", "closed-after", "DATE",
                                        "只列出关闭时间不早于指定日期（YYYY-MM-DD）00:00Z 的 Issue（客户端过滤）"))
      .arg(&ListArgs::closed_before,
           opt("closed_before", "closed-before", "DATE", "只列出在指定日期（YYYY-MM-DD）之前关闭的 Issue"))
      .arg(&ListArgs::updated_after,
           opt("updated_after", "updated-after", "DATE", "只列出在指定日期（YYYY-MM-DD）之后更新的 Issue"))
      .arg(&ListArgs::updated_before,
           opt("updated_before", "updated-before", "DATE", "只列出在指定日期（YYYY-MM-DD）之前更新的 Issue"))
      .arg(&ListArgs::sort, opt("sort", "sort", "SORT", "排序字段（created_at/-created_at/-updated_at/-last_acted_at）")
                                .possible({"created_at", "-created_at", "-updated_at", "-last_acted_at"}))
      .arg(&ListArgs::limit, u32_opt("limit", "limit", "LIMIT", "最大数量", DefaultConst::U32_30).short_('L'))
      .arg(&ListArgs::stale_days, u32_opt("stale_days", "stale-days", "STALE_DAYS",
                                          "过滤 N 天内没有活动的 Issue（0 表示不过滤）", DefaultConst::U32_0)
                                      .short_('d'))
      .arg(&ListArgs::wide,
           flag("wide", "wide",
                "显示更详细的列（PRIORITY / AUTHOR / CLOSED / STALE）；默认仅显示 ID/TITLE/LABELS/UPDATED")
               .short_('w'));
}

}  // namespace quarn::cli::issue
