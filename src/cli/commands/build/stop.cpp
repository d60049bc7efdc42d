// quarnctl build stop
#include <string>

#include "api/ops/build.h"
#include "cli/commands/build/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

// A single positional, sn, names the build; the command takes no other option.
struct StopArgs {
  std::string sn;
};

void run(Context& ctx, const StopArgs& a) {
  const auto& client = ctx.client();
  // No options go with the request, so its body is an empty JSON object.
  auto res = api::stop_build(client, client.repo, a.sn, json::Value(json::Object{}));
  // Only an explicit refusal counts: the platform does not always send the flag.
  const bool refused = res.success && !*res.success;
  if (ctx.json()) {
    // In JSON mode the reply is printed in full, refused or not, and the text messages are
    // skipped.
    core::print_json(ctx, res);
  } else if (refused) {
    ctx.err().print("✗ 构建 {} 停止失败: {}\n", a.sn, res.message.value_or("未知错误"));
  } else {
    ctx.err().print("✓ 构建 {} 已停止\n", a.sn);
    if (res.message && !res.message->empty()) ctx.err().print("  {}\n", *res.message);
  }
  // Thrown last so that both output modes have already reported the refusal; an absent flag ends
  // normally.
  if (refused) throw ExitStatus{1};
}

}  // namespace

Command stop_command() {
  return Cmd<StopArgs>("stop", run)
      .section_("core", 4)
      .about_("停止构建（alias：cancel）")
      .alias("cancel")
      .after_help_(fields_of<api::BuildResult>())
      .arg(&StopArgs::sn, sn_pos());
}

}  // namespace quarn::cli::build
