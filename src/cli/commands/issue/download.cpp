// quarnctl issue download
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct DownloadArgs {
  bool all = false;
  std::optional<std::string> number;
};

}  // namespace

Command download_command() {
  return Cmd<DownloadArgs>("download")
      .about_("下载 Issue 为 Markdown 文件")
      .arg(&DownloadArgs::all, flag("all", "all", "下载所有 Issue"))
      .arg(&DownloadArgs::number, pos("number", "NUMBER", "指定下载的 Issue 编号"));
}

}  // namespace quarn::cli::issue
