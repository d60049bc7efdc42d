// quarnctl pr commits
#include <cstdint>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct Commit;
}  // namespace quarn::api

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct CommitsArgs {
  std::string number;
  std::int64_t limit = 30;
};

}  // namespace

Command commits_command() {
  return Cmd<CommitsArgs>("commits")
      .about_("列出 PR 包含的 commits")
      .after_help_(fields_of<api::Commit>())
      .arg(&CommitsArgs::number, number_pos())
      .arg(&CommitsArgs::limit, opt("limit", "limit", "LIMIT", "最大数量（默认 30，QUARN 上限 100）")
                                    .short_('L')
                                    .range(ValueType::U32, 0, UINT32_MAX)
                                    .default_(default_text(DefaultConst::U32_30)));
}

}  // namespace quarn::cli::pull
