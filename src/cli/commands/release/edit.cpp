// quarnctl release edit
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/release/common.h"

namespace quarn::cli::release {
namespace {

using namespace defs;

struct EditArgs {
  std::string tag;
  std::optional<std::string> name;
  std::optional<std::string> body;
  bool draft = false;
  bool prerelease = false;
  std::optional<std::string> make_latest;
};

}  // namespace

Command edit_command() {
  return Cmd<EditArgs>("edit")
      .about_("编辑 Release（alias：update）")
      .alias("update")
      .arg(&EditArgs::tag, tag_pos())
      .arg(&EditArgs::name, opt("name", "name", "NAME", "修改 Release 名称").short_('n'))
      .arg(&EditArgs::body, opt("body", "body", "BODY", "修改 Release 描述").short_('b'))
      .arg(&EditArgs::draft, flag("draft", "draft", "标记为草稿"))
      .arg(&EditArgs::prerelease, flag("prerelease", "prerelease", "标记为预发布"))
      .arg(&EditArgs::make_latest,
           opt("make_latest", "make-latest", "MAKE_LATEST", "设置最新版本标记（true/false/legacy）"));
}

}  // namespace quarn::cli::release
