// quarnctl repo member inherited
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::member {
namespace {

using namespace defs;

struct InheritedArgs {
  std::optional<std::string> role;
  std::optional<std::string> search;
  std::int64_t limit = 100;
  std::int64_t page = 1;
};

}  // namespace

Command inherited_command() {
  return Cmd<InheritedArgs>("inherited")
      .about_("列出仓库继承成员（来自父组织）")
      .after_help_(fields({"inherit_path", "total", "users"}))
      .arg(&InheritedArgs::role, opt("role", "role", "ROLE", "按角色过滤").short_('r'))
      .arg(&InheritedArgs::search, opt("search", "search", "SEARCH", "关键字搜索").short_('s'))
      .arg(&InheritedArgs::limit,
           i64_opt("limit", "limit", "LIMIT", "每页数量（默认 100）", DefaultConst::I64_100).short_('L'))
      .arg(&InheritedArgs::page, page_opt());
}

}  // namespace quarn::cli::repo::member
