// quarnctl repo list
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"

namespace quarn::api {
struct Repos4User;
}  // namespace quarn::api

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> owner;
  std::int64_t limit = 30;
  std::optional<std::string> visibility;
  std::optional<std::string> sort;
  bool desc = false;
  std::optional<std::string> search;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出仓库")
      .after_help_(fields_of<api::Repos4User>())
      .arg(&ListArgs::owner, pos("owner", "OWNER", "用户名或组织名（不指定则列出当前用户的仓库）"))
      .arg(&ListArgs::limit, u32_opt("limit", "limit", "LIMIT", "最大列出数量", DefaultConst::U32_30).short_('L'))
      .arg(&ListArgs::visibility, opt("visibility", "visibility", "VISIBILITY", "按可见性过滤（public/private/secret）")
                                      .possible({"public", "private", "secret"}))
      .arg(&ListArgs::sort, opt("sort", "sort", "SORT", "排序字段（`created_at`/`last_updated_at`/`stars`）")
                                .possible({"created_at", "last_updated_at", "stars"}))
      .arg(&ListArgs::desc, flag("desc", "desc", "倒序排列"))
      .arg(&ListArgs::search, opt("search", "search", "SEARCH", "按关键词搜索").short_('s'));
}

}  // namespace quarn::cli::repo
