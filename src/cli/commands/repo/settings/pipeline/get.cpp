// quarnctl repo settings pipeline get
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"

namespace quarn::api {
struct PipelineSettings;
}  // namespace quarn::api

namespace quarn::cli::repo::settings::pipeline {
namespace {

using namespace defs;

struct GetArgs {
  std::optional<std::string> repo;
};

}  // namespace

Command get_command() {
  return Cmd<GetArgs>("get")
      .about_("查看流水线构建设置")
      .after_help_(fields_of<api::PipelineSettings>())
      .arg(&GetArgs::repo, repo_pos(kRepoPosShortHelp));
}

}  // namespace quarn::cli::repo::settings::pipeline
