// quarnctl build ai-request
#include <string>

#include "cli/commands/build/common.h"
#include "cli/commands/def_helpers.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct AiRequestArgs {
  std::string sn;
  std::string pipeline_id;
  std::string request_id;
};

}  // namespace

Command ai_request_command() {
  return Cmd<AiRequestArgs>("ai-request")
      .about_("查看单条流水线 AI 请求详情")
      .after_help_(sections(
          {{"顶层", {"code", "content"}},
           {"content", {"request_body", "request_headers", "request_id", "response_body", "response_headers"}}}))
      .arg(&AiRequestArgs::sn, sn_pos())
      .arg(&AiRequestArgs::pipeline_id, pipeline_pos())
      .arg(&AiRequestArgs::request_id, pos("request_id", "REQUEST_ID", "AI 请求 ID").required_());
}

}  // namespace quarn::cli::build
