// quarnctl build stage
#include <string>

#include "cli/commands/build/common.h"
#include "cli/commands/def_helpers.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct StageArgs {
  std::string sn;
  std::string pipeline_id;
  std::string stage_id;
};

}  // namespace

Command stage_command() {
  return Cmd<StageArgs>("stage")
      .about_("查看 Stage 详情")
      .after_help_(fields({"content", "duration", "endTime", "error", "id", "name", "startTime", "status"}))
      .arg(&StageArgs::sn, sn_pos())
      .arg(&StageArgs::pipeline_id, pipeline_pos())
      .arg(&StageArgs::stage_id,
           pos("stage_id", "STAGE_ID", "Stage ID 或 stage 名字")
               .long_help_("Stage ID 或 stage 名字\n\n接受三种形式： - `stage-N`（QUARN 内部 ID，N 从 0 开始，对应 "
                           "`.quarn.yml` 中第 N 个用户 stage） - 系统 stage：`prepare` / `beforeEnd` / `end` / "
                           "`debugDetection` - stage 名字（如 `hello`）— 自动通过 status API 解析成 `stage-N`")
               .required_());
}

}  // namespace quarn::cli::build
