// quarnctl repo settings pull-request get
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"

namespace quarn::api {
struct PullRequestSettings;
}  // namespace quarn::api

namespace quarn::cli::repo::settings::pull_request {
namespace {

using namespace defs;

struct GetArgs {
  std::optional<std::string> repo;
};

}  // namespace

Command get_command() {
  return Cmd<GetArgs>("get")
      .about_("查看合并请求设置")
      .after_help_(fields_of<api::PullRequestSettings>())
      .arg(&GetArgs::repo, repo_pos(kRepoPosShortHelp));
}

}  // namespace quarn::cli::repo::settings::pull_request
