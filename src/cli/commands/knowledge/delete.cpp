// quarnctl knowledge delete
#include <fmt/format.h>

#include "api/ops/knowledge.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "json/reader.h"

namespace quarn::cli::knowledge {
namespace {

struct DeleteArgs {
  bool yes = false;
};

// The platform may answer a refused deletion with a success status and
// `success: false` (or a non-zero `code`) in the body; that is no deletion.
std::optional<std::string> refusal_of(std::string_view body) {
  json::Value v;
  try {
    v = json::parse(body);
  } catch (const json::JsonError&) {
    return std::nullopt;
  }
  if (!v.is_object()) return std::nullopt;
  const auto& o = v.as_object();
  const json::Value* success = o.find("success");
  const json::Value* code = o.find("code");
  const bool refused = (success && success->is_bool() && !success->as_bool()) ||
                       (code && (code->is_uint() || (code->is_int() && code->as_int() != 0)));
  if (!refused) return std::nullopt;
  const json::Value* message = o.find("message");
  return message && message->is_string() ? message->as_string() : std::string("平台拒绝了删除请求");
}

void run(Context& ctx, const DeleteArgs& a) {
  if (!confirm(ctx, "确认删除知识库？此操作不可撤销", a.yes)) return;
  const auto& client = ctx.client();
  // The row refuses an empty repository before anything is sent.
  const std::string url = api::delete_knowledge_base.url(client, client.repo);
  auto resp = api::send_once(client, "DELETE", url);
  if (resp.status == 404) {
    ctx.err().print("{}\n", resp.text());
    return;
  }
  const std::string body = resp.text();
  api::ensure_success(std::move(resp));
  if (auto why = refusal_of(body)) {
    ctx.err().print("✗ 知识库删除失败: {}\n", *why);
    throw ExitStatus{1};
  }
  ctx.err().print("✓ 知识库已删除\n");
}

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run).about_("删除知识库（不可撤销）").arg(&DeleteArgs::yes, defs::yes_flag());
}

}  // namespace quarn::cli::knowledge
