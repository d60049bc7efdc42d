// quarnctl repo member list
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::member {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> role;
  std::optional<std::string> search;
  std::int64_t limit = 100;
  std::int64_t page = 1;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出仓库直接成员")
      .after_help_(member_fields_help())
      .arg(&ListArgs::role, opt("role", "role", "ROLE", "按角色过滤").short_('r'))
      .arg(&ListArgs::search, opt("search", "search", "SEARCH", "关键字搜索").short_('s'))
      .arg(&ListArgs::limit,
           i64_opt("limit", "limit", "LIMIT", "每页数量（默认 100）", DefaultConst::I64_100).short_('L'))
      .arg(&ListArgs::page, page_opt());
}

}  // namespace quarn::cli::repo::member
