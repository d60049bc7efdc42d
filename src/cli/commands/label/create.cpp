// quarnctl label create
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

struct CreateArgs {
  std::string name;
  std::optional<std::string> color;
  std::string description;
  bool force = false;
};

}  // namespace

Command create_command() {
  return Cmd<CreateArgs>("create")
      .about_("创建标签")
      .after_help_(fields_of<api::Label>())
      .arg(&CreateArgs::name, pos("name", "NAME", "标签名称（位置参数）").required_())
      .arg(&CreateArgs::color,
           opt("color", "color", "HEX", "颜色（十六进制，不含 #）；未指定时随机生成一个鲜艳色").short_('c'))
      .arg(&CreateArgs::description, opt("description", "description", "TEXT", "标签描述").short_('d').default_(""))
      .arg(&CreateArgs::force,
           flag("force", "force", "标签已存在时改为更新其 color/description（默认 fail）").short_('f'));
}

}  // namespace quarn::cli::label
