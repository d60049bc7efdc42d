// quarnctl pr labels clear
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

namespace quarn::cli::pull::labels {
namespace {

struct ClearArgs {
  std::string number;
  bool yes = false;
};

}  // namespace

Command clear_command() {
  return Cmd<ClearArgs>("clear")
      .about_("清空所有标签")
      .arg(&ClearArgs::number, number_pos())
      // Its own wording, not the shared yes_flag()'s.
      .arg(&ClearArgs::yes, Arg::flag("yes").short_('y').long_("yes").help_("跳过 confirm 提示"));
}

}  // namespace quarn::cli::pull::labels
