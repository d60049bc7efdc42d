// quarnctl label edit
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct Label;
}  // namespace quarn::api

namespace quarn::cli::label {
namespace {

using namespace defs;

struct EditArgs {
  std::string name;
  std::optional<std::string> new_name;
  std::optional<std::string> color;
  std::optional<std::string> description;
};

}  // namespace

Command edit_command() {
  return Cmd<EditArgs>("edit")
      .about_("编辑标签（重命名 / 改色 / 改描述）")
      .alias("update")
      .after_help_(fields_of<api::Label>())
      .arg(&EditArgs::name, pos("name", "NAME", "当前标签名称").required_())
      // --name renames; the positional NAME is the label's current name.
      .arg(&EditArgs::new_name, opt("new_name", "name", "NEW_NAME", "新名称（重命名）").alias("new-name"))
      .arg(&EditArgs::color, opt("color", "color", "HEX", "新颜色（十六进制，不含 #）").short_('c'))
      .arg(&EditArgs::description, opt("description", "description", "TEXT", "新描述").short_('d'));
}

}  // namespace quarn::cli::label
