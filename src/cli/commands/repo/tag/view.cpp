// quarnctl repo tag view
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"

namespace quarn::api {
struct ApiTag;
}  // namespace quarn::api

namespace quarn::cli::repo::tag {
namespace {

using namespace defs;

struct ViewArgs {
  std::string tag;
};

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view")
      .about_("查看 tag 详情（含指向的 commit）")
      .after_help_(fields_of<api::ApiTag>())
      .arg(&ViewArgs::tag, tag_pos());
}

}  // namespace quarn::cli::repo::tag
