// quarnctl issue mine
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct MineArgs {
  bool global = false;
  std::string state;
  std::optional<std::string> filter;
  std::int64_t limit = 30;
  std::optional<std::string> created_after;
  std::optional<std::string> created_before;
};

// An issue's keys; the cross-repository view adds `repo`.
std::vector<std::string> issue_fields(bool with_repo) {
  std::vector<std::string> f{"assignees", "author", "closed_at",     "comment_count", "created_at", "ended_at",
                             "invisible", "labels", "last_acted_at", "number",        "priority"};
  if (with_repo) f.push_back("repo");
  for (const char* s : {"started_at", "state", "state_reason", "title", "updated_at"}) f.push_back(s);
  return f;
}

}  // namespace

Command mine_command() {
  return Cmd<MineArgs>("mine")
      .about_("列出与我相关的 Issue")
      .after_help_(append_json_fields_help(
          {JsonFieldSection{"跨仓库[]", issue_fields(true)}, JsonFieldSection{"当前仓库[]", issue_fields(false)}}))
      .arg(&MineArgs::global,
           flag("global", "global", "跨仓库查询：调用 `/user/issues`，列出整个平台上和我相关的 Issue")
               .short_('g')
               .long_help_("跨仓库查询：调用 `/user/issues`，列出整个平台上和我相关的 Issue\n\n不带 `--global` "
                           "时仍走「当前仓库 + 同组织 feedback 仓库」的本地视图。"))
      .arg(&MineArgs::state, opt("state", "state", "STATE",
                                 "状态过滤（open/closed），默认 open。仅在 `--global` 模式下生效（本地模式固定 open）")
                                 .short_('s')
                                 .possible({"open", "closed"})
                                 .default_("open"))
      .arg(&MineArgs::filter,
           opt("filter", "filter", "FILTER",
               "Filter 过滤（created/assigned）。仅在 `--global` 模式下生效； 不传时并行查 created + assigned "
               "并合并去重，与本地 `mine` 的「从我 / 到我」语义一致")
               .short_('f')
               .possible({"created", "assigned"}))
      .arg(&MineArgs::limit,
           u32_opt("limit", "limit", "LIMIT", "最大数量。仅在 `--global` 模式下生效（本地模式固定 100 条 / 仓库）",
                   DefaultConst::U32_30)
               .short_('L'))
      .arg(&MineArgs::created_after, opt("created_after", "created-after", "DATE",
                                         "只列出在指定日期（YYYY-MM-DD）之后创建的 Issue；自动使用跨仓库视图"))
      .arg(&MineArgs::created_before, opt("created_before", "created-before", "DATE",
                                          "只列出在指定日期（YYYY-MM-DD）之前创建的 Issue；自动使用跨仓库视图"));
}

}  // namespace quarn::cli::issue
