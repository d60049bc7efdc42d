// quarnctl pr checkout
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct CheckoutArgs {
  std::string number;
  std::optional<std::string> branch;
  bool force = false;
};

}  // namespace

Command checkout_command() {
  return Cmd<CheckoutArgs>("checkout")
      .about_("切到 PR 的源分支（纯本地 git 操作）")
      .arg(&CheckoutArgs::number, number_pos())
      .arg(&CheckoutArgs::branch, opt("branch", "branch", "NAME", "本地分支名（默认用 head 分支名）").short_('b'))
      .arg(&CheckoutArgs::force,
           flag("force", "force", "强制覆盖本地同名分支（git checkout -B 而不是 -b）").short_('f'));
}

}  // namespace quarn::cli::pull
