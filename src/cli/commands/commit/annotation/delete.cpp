// quarnctl commit annotation delete
#include <string>

#include <algorithm>
#include "cli/commands/commit/common.h"
#include "cli/kit/def_helpers.h"

#include <fmt/format.h>

#include "api/ops/commits.h"
#include "api/ops/for_effect.h"
#include "cli/kit/kit.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::cli::commit::annotation {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string sha;
  std::string key;
  // Handed to confirm, which decides with it whether the deletion goes ahead.
  bool yes = false;
};

void run(Context& ctx, const DeleteArgs& a) {
  const auto& client = ctx.client();
  // Resolved before the question, so a branch that moves while the prompt waits does not change
  // which commit is acted on.
  const std::string sha = resolve_commit_sha(client, client.repo, a.sha);
  // A key the request would refuse is refused before the question.
  const std::string url = api::delete_commit_annotation.url(client, client.repo, sha, a.key);
  // A declined question is not an error: the command returns normally and sends no delete request.
  // The prompt shows the reference as typed, not the resolved SHA.
  if (!confirm(ctx, fmt::format("确认删除 Commit {} 的 annotation `{}`？", a.sha, a.key), a.yes)) return;
  // Reuses the URL built above, so the request goes to the very target that was checked before the
  // question.
  api::ops::for_effect(api::delete_commit_annotation).at(client, url);
  ctx.err().print(fmt::format("✓ 已删除 Commit {} 的 annotation `{}`\n", a.sha, a.key));
}

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .about_("删除指定 annotation key（alias `rm`）")
      .alias("rm")
      .arg(&DeleteArgs::sha, sha_pos().required_())
      .arg(&DeleteArgs::key, pos("key", "KEY", "要删除的 annotation key（必填）").required_())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::commit::annotation
