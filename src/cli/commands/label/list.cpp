// quarnctl label list
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/value_enums.h"

namespace quarn::api {
struct Label;
}  // namespace quarn::api

namespace quarn::cli::label {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> search;
  std::int64_t limit = 30;
  bool web = false;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出仓库所有标签")
      .after_help_(fields_of<api::Label>())
      .arg(&ListArgs::search, opt("search", "search", "QUERY", "按关键词搜索标签名称").short_('s').alias("keyword"))
      .arg(&ListArgs::limit, opt("limit", "limit", "N", "返回数量上限（默认 30，上限 100）")
                                 .short_('L')
                                 .range(ValueType::U32, 0, UINT32_MAX)
                                 .default_(default_text(DefaultConst::U32_30)))
      .arg(&ListArgs::web,
           flag("web", "web", "在浏览器中打开仓库的 Labels 页面").short_('w').conflicts({"search", "limit"}));
}

}  // namespace quarn::cli::label
