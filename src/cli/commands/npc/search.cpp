// quarnctl npc search
#include <cstdint>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/value_enums.h"

namespace quarn::cli::npc {
namespace {

using namespace defs;

struct SearchArgs {
  std::string keyword;
  std::int64_t limit = 20;
};

}  // namespace

Command search_command() {
  return Cmd<SearchArgs>("search")
      .about_("搜索 NPC 角色")
      .after_help_(fields({"avatar", "built_count", "name", "pull_request_created_count", "pull_request_merged_count",
                           "score", "slogan", "slug"}))
      .arg(&SearchArgs::keyword, pos("keyword", "KEYWORD", "搜索关键词").required_())
      .arg(&SearchArgs::limit, opt("limit", "limit", "N", "最大结果数（默认 20，上限 20）")
                                   .short_('L')
                                   .range(ValueType::I64, 1, 20)
                                   .default_(default_text(DefaultConst::I64_20)));
}

}  // namespace quarn::cli::npc
