// quarnctl release view
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct Release;
}  // namespace quarn::api

namespace quarn::cli::release {
namespace {

using namespace defs;

struct ViewArgs {
  std::optional<std::string> tag;
  bool latest = false;
  bool web = false;
};

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view")
      .about_("查看 Release 详情（支持 `-l/--latest` 代替 `latest` 子命令）")
      .after_help_(fields_of<api::Release>())
      .arg(&ViewArgs::tag, pos("tag", "TAG", "Tag 名称（与 `--latest` 互斥）").conflicts({"latest"}))
      .arg(&ViewArgs::latest, flag("latest", "latest", "查看最新 Release").short_('l').conflicts({"tag"}))
      .arg(&ViewArgs::web, flag("web", "web", "在浏览器中打开").short_('w'));
}

}  // namespace quarn::cli::release
