// quarnctl build ai-requests
#include <cstdint>
#include <string>

#include "cli/commands/build/common.h"
#include "cli/commands/def_helpers.h"
#include "cli/value_enums.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct AiRequestsArgs {
  std::string sn;
  std::string pipeline_id;
  std::int64_t page = 0;
};

}  // namespace

Command ai_requests_command() {
  return Cmd<AiRequestsArgs>("ai-requests")
      .about_("分页查看流水线 AI 请求")
      .after_help_(
          sections({{"顶层", {"code", "content"}},
                    {"content[]",
                     {"completion_tokens", "discount", "failure_reason", "has_detail", "milli_credit", "model",
                      "original_milli_credit", "prompt_cache_write_tokens", "prompt_cached_tokens", "prompt_tokens",
                      "request_id", "request_path", "response_end_duration_ms", "response_start_duration_ms",
                      "status_code", "success", "thinking_tokens", "timestamp", "total_tokens"}}}))
      .arg(&AiRequestsArgs::sn, sn_pos())
      .arg(&AiRequestsArgs::pipeline_id, pipeline_pos())
      .arg(&AiRequestsArgs::page, opt("page", "page", "N", "页码，从 0 开始")
                                      .range(ValueType::I64, INT64_MIN, INT64_MAX)
                                      .allow_negative_numbers_()
                                      .default_(default_text(DefaultConst::I64_0)));
}

}  // namespace quarn::cli::build
