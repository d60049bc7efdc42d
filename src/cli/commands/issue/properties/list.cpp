// quarnctl issue properties list
#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct RepoProperty;
}  // namespace quarn::api

namespace quarn::cli::issue::properties {
namespace {

using namespace defs;

struct ListArgs {
  bool invisible = false;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出仓库定义的自定义属性 schema（默认可见，加 `--invisible` 看不可见）")
      .after_help_(fields_of<api::RepoProperty>())
      .arg(&ListArgs::invisible, flag("invisible", "invisible", "改查不可见属性（默认查可见的）"));
}

}  // namespace quarn::cli::issue::properties
