// quarnctl repo branch list
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"

namespace quarn::api {
struct Branch;
}  // namespace quarn::api

namespace quarn::cli::repo::branch {
namespace {

using namespace defs;

struct ListArgs {
  std::int64_t limit = 100;
  std::int64_t page = 1;
  std::optional<std::string> query;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出分支")
      .alias("ls")
      .after_help_(fields_of<api::Branch>())
      .arg(&ListArgs::limit,
           i64_opt("limit", "limit", "LIMIT", "每页数量（默认 100，上限 100）", DefaultConst::I64_100).short_('L'))
      .arg(&ListArgs::page, page_opt())
      .arg(&ListArgs::query, opt("query", "query", "KEYWORD", "按分支名关键字过滤").short_('q'));
}

}  // namespace quarn::cli::repo::branch
