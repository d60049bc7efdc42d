// quarnctl pr labels list
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct Label;
}  // namespace quarn::api

namespace quarn::cli::pull::labels {
namespace {

using namespace defs;

struct ListArgs {
  std::string number;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出 PR 的标签")
      .after_help_(fields_of<api::Label>())
      .arg(&ListArgs::number, number_pos());
}

}  // namespace quarn::cli::pull::labels
