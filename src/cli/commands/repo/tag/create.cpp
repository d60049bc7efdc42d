// quarnctl repo tag create
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::tag {
namespace {

using namespace defs;

struct CreateArgs {
  std::string name;
  std::optional<std::string> target;
  std::optional<std::string> message;
};

}  // namespace

Command create_command() {
  return Cmd<CreateArgs>("create")
      .about_("创建 tag")
      .arg(&CreateArgs::name, pos("name", "NAME", "Tag 名（如 `v1.2.3`）").required_())
      .arg(&CreateArgs::target,
           opt("target", "target", "REF", "指向的目标（分支名 / commit sha / 已有 tag 名，缺省走 HEAD）").short_('t'))
      .arg(&CreateArgs::message,
           opt("message", "message", "MESSAGE", "Tag 描述信息（创建 annotated tag）").short_('m'));
}

}  // namespace quarn::cli::repo::tag
