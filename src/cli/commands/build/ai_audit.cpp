// quarnctl build ai-audit
#include <string>

#include "cli/commands/build/common.h"
#include "cli/commands/def_helpers.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct AiAuditArgs {
  std::string sn;
  std::string pipeline_id;
};

}  // namespace

Command ai_audit_command() {
  return Cmd<AiAuditArgs>("ai-audit")
      .about_("查看流水线 AI 用量汇总")
      .after_help_(sections({{"顶层", {"code", "content", "request_log_page_size", "request_log_pages"}},
                             {"content", {"models", "total"}},
                             {"指标",
                              {"completion_tokens", "milli_credit", "prompt_cache_write_tokens", "prompt_cached_tokens",
                               "prompt_tokens", "request_count", "thinking_tokens", "total_tokens"}}}))
      .arg(&AiAuditArgs::sn, sn_pos())
      .arg(&AiAuditArgs::pipeline_id, pipeline_pos());
}

}  // namespace quarn::cli::build
