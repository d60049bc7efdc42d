// quarnctl mission list
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::mission {
namespace {

using namespace defs;

struct ListArgs {
  std::string group;
  std::optional<std::string> search;
  std::optional<std::string> order_by;
  bool desc = false;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出组织下的任务集")
      .after_help_(fields({"access", "created_at", "description", "freeze", "id", "name", "path", "pinned",
                           "pinned_time", "star_time", "stared", "updated_at", "visibility_level"}))
      .arg(&ListArgs::group, opt("group", "group", "GROUP", "组织路径").short_('g').required_())
      .arg(&ListArgs::search, opt("search", "search", "SEARCH", "搜索关键字").short_('s'))
      .arg(&ListArgs::order_by, opt("order_by", "order-by", "ORDER_BY", "排序字段"))
      .arg(&ListArgs::desc, flag("desc", "desc", "降序排列"));
}

}  // namespace quarn::cli::mission
