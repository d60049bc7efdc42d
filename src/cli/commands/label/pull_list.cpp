// quarnctl label pull-list
#include <cstdint>

#include "cli/commands/def_helpers.h"
#include "cli/commands/label/common.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct Label;
}  // namespace quarn::api

namespace quarn::cli::label {
namespace {

using namespace defs;

struct PullListArgs {
  std::int64_t number = 0;
};

}  // namespace

Command pull_list_command() {
  return Cmd<PullListArgs>("pull-list")
      .about_("列出某个 PR 的标签")
      .alias("pr-list")
      .after_help_(fields_of<api::Label>())
      .arg(&PullListArgs::number, number_pos("Pull 编号"));
}

}  // namespace quarn::cli::label
