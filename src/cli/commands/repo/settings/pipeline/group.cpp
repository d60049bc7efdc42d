// repo settings pipeline: when builds start by themselves.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo::settings {
namespace pipeline {
Command get_command();
Command set_command();
}  // namespace pipeline

Command pipeline_group() {
  return Command("pipeline")
      .about_("流水线构建设置")
      .sub(pipeline::get_command())
      .sub(pipeline::set_command())
      .as_group();
}

}  // namespace quarn::cli::repo::settings
