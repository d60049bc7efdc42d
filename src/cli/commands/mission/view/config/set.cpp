// quarnctl mission view config set
#include <optional>
#include <string>

#include <filesystem>

#include "api/ops/missions.h"
#include "cli/commands/mission/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::mission::view::config {
namespace {

using namespace defs;

struct SetArgs {
  std::string mission;
  std::optional<std::string> file;
  bool stdin = false;
};

void run(Context& ctx, const SetArgs& a) {
  const auto& client = ctx.client();
  std::string text;
  if (a.file) {  // --stdin is then ignored
    try {
      text = read_input(ctx, std::filesystem::path(*a.file));
    } catch (const Error& e) {
      // This command's failure is the system's or the reader's text alone.
      throw Error(e.causes().empty() ? e.message() : e.causes().back());
    }
  } else if (a.stdin) text = read_input(ctx, std::nullopt);
  else throw Error("请指定 --file <path> 或 --stdin");
  // The reader's own error, position included, when the text is no configuration.
  auto cfg = json::decode<api::MissionViewConfig>(text);
  (void)api::set_mission_view_config(client, a.mission, json::to_value(cfg));
  ctx.err().print("✓ 视图配置已更新\n");
}

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set", run)
      .about_("设置视图配置（从 JSON 文件或 stdin）")
      .arg(&SetArgs::mission, mission_pos())
      .arg(&SetArgs::file,
           opt("file", "FILE", "从 JSON 文件读取配置").type_(ValueType::Path).hint_(ValueHint::FilePath))
      .arg(&SetArgs::stdin, flag("stdin", "从标准输入读取"));
}

}  // namespace quarn::cli::mission::view::config
