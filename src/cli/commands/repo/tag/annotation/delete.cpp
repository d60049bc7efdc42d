// quarnctl repo tag annotation delete
#include <string>

#include <fmt/format.h>

#include "api/ops/git.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::tag::annotation {
namespace {

using namespace defs;

// Deletes one annotation key from a tag after a confirmation. run resolves the client and the
// repository, asks through confirm, and sends the delete for that tag and key.
struct DeleteArgs {
  std::string tag;
  std::string key;
  bool yes = false;
};

void run(Context& ctx, const DeleteArgs& a) {
  // Unlike `tag delete`, the repository is resolved before the question.
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  // The yes flag is handed to confirm rather than tested here. A refusal returns normally: nothing
  // is deleted and no error is raised.
  if (!confirm(ctx, fmt::format("确认删除 Tag {} 的 annotation `{}`？", a.tag, a.key), a.yes)) return;
  api::delete_tag_annotation(client, repo, a.tag, a.key);
  ctx.err().print("✓ 已删除 Tag {} 的 annotation `{}`\n", a.tag, a.key);
}

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .about_("删除指定 annotation key（alias `rm`）")
      .alias("rm")
      .arg(&DeleteArgs::tag, tag_pos())
      .arg(&DeleteArgs::key, pos("key", "KEY", "要删除的 annotation key").required_())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo::tag::annotation
