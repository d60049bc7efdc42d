// quarnctl extension exec
#include <string>
#include <vector>
#include "cli/extension/run.h"
#include "cli/kit/kit.h"
#include "util/error.h"

#include "cli/kit/def_helpers.h"

namespace quarn::cli::extension {
namespace {

using namespace defs;

struct ExecArgs {
  std::string name;
  std::vector<std::string> args;
};

// Never returns normally: the extension's exit code leaves as a thrown ExitStatus, zero included,
// so this command ends with the code of the extension.
void run(Context& ctx, const ExecArgs& a) {
  int code = run_extension(a.name, a.args, ctx);
  throw ExitStatus{code};
}

}  // namespace

// Because args is trailing, flags typed after the name go to the extension and aren't parsed as
// options of exec.
Command exec_command() {
  return Cmd<ExecArgs>("exec", run)
      .about_("显式执行 extension")
      .long_about_("显式执行 extension（绕开命名冲突或调试用）")
      .arg(&ExecArgs::name,
           pos("name", "NAME", "extension 命令名（不含 `quarn-` 前缀，例如 `stats` 表示 `quarn-stats`）").required_())
      .arg(&ExecArgs::args,
           pos("args", "ARGS", "透传给 extension 的所有参数与 flag（保留 `-` / `--` 前缀）").trailing_());
}

}  // namespace quarn::cli::extension
