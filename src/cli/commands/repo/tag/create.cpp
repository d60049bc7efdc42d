// quarnctl repo tag create
#include <optional>
#include <string>

#include "api/ops/git.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::tag {
namespace {

using namespace defs;

// Creates a tag in the current repository. run takes the target from --target or else asks the
// platform for HEAD, then sends name, target and message in one request and reports the target
// used.
struct CreateArgs {
  std::string name;
  std::optional<std::string> target;
  std::optional<std::string> message;
};

void run(Context& ctx, const CreateArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  std::string target;
  if (a.target) {
    target = *a.target;
  } else {
    // Asked only when no target was given, so an explicit target saves a request. If HEAD has no
    // name, the error comes before any tag is created.
    auto head = api::get_head(client, repo);
    if (!head.name) throw Error("无法解析仓库默认分支，请显式指定 --target");
    target = *head.name;
  }
  api::CreateTagBody body;
  // Stays empty when --message is absent.
  body.message = a.message;
  body.name = a.name;
  body.target = target;
  api::create_tag(client, repo, body);
  ctx.err().print("✓ Tag {} 已创建（target：{}）\n", a.name, target);
}

}  // namespace

Command create_command() {
  return Cmd<CreateArgs>("create", run)
      .about_("创建 tag")
      .arg(&CreateArgs::name, pos("name", "NAME", "Tag 名（如 `v1.2.3`）").required_())
      .arg(&CreateArgs::target,
           opt("target", "REF", "指向的目标（分支名 / commit sha / 已有 tag 名，缺省走 HEAD）").short_('t'))
      .arg(&CreateArgs::message, opt("message", "MESSAGE", "Tag 描述信息（创建 annotated tag）").short_('m'));
}

}  // namespace quarn::cli::repo::tag
