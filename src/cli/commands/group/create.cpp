// quarnctl group create
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

struct CreateArgs {
  std::string path;
  std::optional<std::string> description;
  std::optional<std::string> remark;
  std::optional<std::string> bind_domain;
};

}  // namespace

Command create_command() {
  return Cmd<CreateArgs>("create")
      .about_("创建组织")
      .arg(&CreateArgs::path, pos("path", "PATH", "组织路径（唯一标识）").required_())
      .arg(&CreateArgs::description, opt("description", "description", "DESCRIPTION", "组织描述").short_('d'))
      .arg(&CreateArgs::remark, opt("remark", "remark", "REMARK", "备注").short_('r'))
      .arg(&CreateArgs::bind_domain, opt("bind_domain", "bind-domain", "BIND_DOMAIN", "根组织绑定的域名"));
}

}  // namespace quarn::cli::group
