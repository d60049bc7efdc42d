// quarnctl repo tag delete
#include <string>

#include <fmt/format.h>

#include "api/ops/git.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::tag {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string tag;
  bool yes = false;
};

void run(Context& ctx, const DeleteArgs& a) {
  // Asked before anything else: a refusal resolves and sends nothing.
  if (!confirm(ctx, fmt::format("确认删除 tag {}？此操作不可撤销", a.tag), a.yes)) return;
  const auto& client = ctx.client();
  api::delete_tag(client, ctx.repo(), a.tag);
  ctx.err().print("✓ Tag {} 已删除\n", a.tag);
}

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .about_("删除 tag")
      .alias("rm")
      .arg(&DeleteArgs::tag, tag_pos())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo::tag
