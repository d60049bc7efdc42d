// quarnctl repo tag list
#include <cstdint>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"

namespace quarn::api {
struct ApiTag;
}  // namespace quarn::api

namespace quarn::cli::repo::tag {
namespace {

using namespace defs;

struct ListArgs {
  std::int64_t limit = 100;
  std::int64_t page = 1;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出 tag")
      .alias("ls")
      .after_help_(fields_of<api::ApiTag>())
      .arg(&ListArgs::limit,
           i64_opt("limit", "limit", "LIMIT", "每页数量（默认 100，上限 100）", DefaultConst::I64_100).short_('L'))
      .arg(&ListArgs::page, page_opt());
}

}  // namespace quarn::cli::repo::tag
