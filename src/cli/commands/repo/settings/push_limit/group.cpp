// repo settings push-limit: what a push may carry.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo::settings {
namespace push_limit {
Command get_command();
Command set_command();
}  // namespace push_limit

Command push_limit_group() {
  return Command("push-limit")
      .about_("推送限制设置")
      .sub(push_limit::get_command())
      .sub(push_limit::set_command())
      .as_group();
}

}  // namespace quarn::cli::repo::settings
