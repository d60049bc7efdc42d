// quarnctl release delete
#include <string>

#include <fmt/format.h>

#include "api/ops/releases.h"
#include "cli/commands/release/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/error.h"

namespace quarn::cli::release {
namespace {

struct DeleteArgs {
  std::string tag;
  bool confirm = false;
};

void run(Context& ctx, const DeleteArgs& a) {
  // A refusal ends quietly, without the cancel note.
  if (!core::confirm_yes_no(ctx, fmt::format("确认删除 Release \"{}\"？此操作不可逆！", a.tag), a.confirm)) return;
  const auto& c = ctx.client();
  auto r = api::get_release_by_tag(c, c.repo, a.tag);
  if (!r.id) throw Error("Release ID 为空");
  // A refused deletion is the platform's error, never a success line.
  api::delete_release(c, c.repo, *r.id);
  ctx.err().print("✓ Release \"{}\" 已删除\n", a.tag);
}

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .section_("core", 5)
      .about_("删除 Release")
      .arg(&DeleteArgs::tag, tag_pos())
      .arg(&DeleteArgs::confirm, confirm_flag());
}

}  // namespace quarn::cli::release
