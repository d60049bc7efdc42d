// quarnctl pr list
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/value_enums.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct ListArgs {
  StateFilter state = StateFilter::Open;
  std::optional<std::string> author;
  std::optional<std::string> reviewer;
  std::optional<std::string> label;
  std::optional<std::string> base_ref;
  std::optional<std::string> sort;
  std::int64_t limit = 30;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出与我相关的 Pull Request")
      .after_help_(fields(
          {"assignees", "author",          "base",      "blocked_on",   "body",   "comment_count", "created_at",
           "head",      "is_force_merged", "is_merged", "is_wip",       "labels", "last_acted_at", "mergeable_state",
           "merged_by", "number",          "repo",      "review_count", "state",  "title",         "updated_at"}))
      .arg(&ListArgs::state,
           opt("state", "state", "STATE", "按状态过滤").short_('s').possible(state_filter_values()).default_("open"))
      .arg(&ListArgs::author, opt("author", "author", "AUTHOR", "按作者过滤（默认为当前用户）"))
      .arg(&ListArgs::reviewer, opt("reviewer", "reviewer", "REVIEWER", "按评审人过滤（默认为当前用户）"))
      .arg(&ListArgs::label, opt("label", "label", "LABEL", "按标签过滤（逗号分隔）").short_('l'))
      .arg(&ListArgs::base_ref, opt("base_ref", "base-ref", "BASE_REF", "按目标分支过滤（如 main）").short_('B'))
      .arg(&ListArgs::sort, opt("sort", "sort", "SORT", "排序字段（如 `-created_at` / `-updated_at`）")
                                .possible({"-created_at", "-updated_at"}))
      .arg(&ListArgs::limit, opt("limit", "limit", "LIMIT", "最大数量")
                                 .short_('L')
                                 .range(ValueType::U32, 0, UINT32_MAX)
                                 .default_(default_text(DefaultConst::U32_30)));
}

}  // namespace quarn::cli::pull
