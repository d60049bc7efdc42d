// repo settings pull-request: how pull requests may be merged.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo::settings {
namespace pull_request {
Command get_command();
Command set_command();
}  // namespace pull_request

Command pull_request_group() {
  return Command("pull-request")
      .about_("合并请求设置")
      .sub(pull_request::get_command())
      .sub(pull_request::set_command())
      .as_group();
}

}  // namespace quarn::cli::repo::settings
