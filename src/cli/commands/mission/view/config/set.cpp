// quarnctl mission view config set
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/mission/common.h"

namespace quarn::cli::mission::view::config {
namespace {

using namespace defs;

struct SetArgs {
  std::string mission;
  std::optional<std::string> file;
  bool stdin = false;
};

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set")
      .about_("设置视图配置（从 JSON 文件或 stdin）")
      .arg(&SetArgs::mission, mission_pos())
      .arg(&SetArgs::file,
           opt("file", "file", "FILE", "从 JSON 文件读取配置").type_(ValueType::Path).hint_(ValueHint::FilePath))
      .arg(&SetArgs::stdin, flag("stdin", "stdin", "从标准输入读取"));
}

}  // namespace quarn::cli::mission::view::config
