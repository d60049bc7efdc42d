// quarnctl release list
#include <cstdint>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/value_enums.h"

namespace quarn::api {
struct Release;
}  // namespace quarn::api

namespace quarn::cli::release {
namespace {

using namespace defs;

struct ListArgs {
  std::int64_t limit = 30;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出 Release")
      .after_help_(fields_of<api::Release>())
      .arg(&ListArgs::limit, opt("limit", "limit", "INT", "最多返回多少条记录")
                                 .short_('n')
                                 .range(ValueType::U32, 0, UINT32_MAX)
                                 .default_(default_text(DefaultConst::U32_30)));
}

}  // namespace quarn::cli::release
