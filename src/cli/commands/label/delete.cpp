// quarnctl label delete
#include <string>

#include <fmt/format.h>

#include "api/ops/repo_labels.h"
#include "cli/commands/label/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::label {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string name;
  bool yes = false;
};

// Order matters: the name is checked, then the user is asked, and only then are the client and
// repository fetched and the delete sent. When confirm returns false the command ends quietly,
// with no request and no error.
void run(Context& ctx, const DeleteArgs& a) {
  // A name the request would refuse is refused before the question.
  (void)api::ops::LabelName::encode(a.name);
  // a.yes carries the --yes choice into confirm, which decides whether to go on.
  if (!confirm(ctx, fmt::format("确认删除标签 {}？", a.name), a.yes)) return;
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  api::delete_label(c, repo, a.name);
  ctx.err().print(fmt::format("✓ 标签 {} 已删除\n", a.name));
}

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .about_("删除标签")
      .arg(&DeleteArgs::name, pos("name", "NAME", "标签名称").required_())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::label
