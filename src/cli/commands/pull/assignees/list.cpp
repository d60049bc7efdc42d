// quarnctl pr assignees list
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct UserInfo;
}  // namespace quarn::api

namespace quarn::cli::pull::assignees {
namespace {

using namespace defs;

struct ListArgs {
  std::string number;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出 PR 的处理人")
      .after_help_(fields_of<api::UserInfo>())
      .arg(&ListArgs::number, number_pos());
}

}  // namespace quarn::cli::pull::assignees
