// quarnctl gpg-key delete
#include <string>

#include <fmt/format.h>

#include "api/ops/gpg_keys.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::gpg_key {
namespace {

using namespace defs;

struct DeleteArgs {
  // The platform's internal key, as shown in the ID column of list, not the GPG key ID.
  std::string key_id;
  bool yes = false;
};

// Asks first and returns without any request when confirm gives false; a.yes is handed to confirm
// along with the question. The success line is reached only if delete_gpg_key did not throw.
void run(Context& ctx, const DeleteArgs& a) {
  if (!confirm(ctx, fmt::format("确认删除 GPG key id={}？", a.key_id), a.yes)) return;
  api::delete_gpg_key(ctx.client(), a.key_id);
  ctx.err().print("✓ 已删除 GPG key id={}\n", a.key_id);
}

}  // namespace

Command delete_command() {
  const std::string key_id_help = "GPG key id（QUARN 内部主键，**不是** GPG 标准 `KEY_ID`）";
  return Cmd<DeleteArgs>("delete", run)
      .about_("删除指定 GPG 密钥（按 QUARN 内部 id，不是 GPG `KEY_ID`）")
      .arg(&DeleteArgs::key_id,
           pos("key_id", "KEY_ID", key_id_help)
               .long_help_(key_id_help +
                           "\n\n从 `quarnctl gpg-key list --json` 取 `id` 字段；或者从 QUARN Web 设置页查看。 "
                           "add 命令的成功输出也会回显本 id。")
               .required_())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::gpg_key
