// quarnctl group create
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/organizations.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

// The three optional fields keep an option that was left out apart from one given as an empty
// string; both cases go into the request body unchanged.
struct CreateArgs {
  std::string path;
  std::optional<std::string> description;
  std::optional<std::string> remark;
  std::optional<std::string> bind_domain;
};

// The success line is printed only after create_group has returned, so an exception from it leaves
// this function without that line.
void run(Context& ctx, const CreateArgs& a) {
  api::create_group(
      ctx.client(),
      api::CreateGroupBody{
          .bind_domain = a.bind_domain, .description = a.description, .path = a.path, .remark = a.remark});
  ctx.err().print(fmt::format("✓ 组织 {} 创建成功\n", a.path));
}

}  // namespace

Command create_command() {
  // Only PATH is required. The section id "core" refers to a help section that define_group
  // declares.
  return Cmd<CreateArgs>("create", run)
      .section_("core", 3)
      .about_("创建组织")
      .arg(&CreateArgs::path, pos("path", "PATH", "组织路径（唯一标识）").required_())
      .arg(&CreateArgs::description, opt("description", "DESCRIPTION", "组织描述").short_('d'))
      .arg(&CreateArgs::remark, opt("remark", "REMARK", "备注").short_('r'))
      .arg(&CreateArgs::bind_domain, opt("bind-domain", "BIND_DOMAIN", "根组织绑定的域名"));
}

}  // namespace quarn::cli::group
