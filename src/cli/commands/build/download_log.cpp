// quarnctl build download-log
#include <optional>
#include <string>

#include "cli/commands/build/common.h"
#include "cli/commands/def_helpers.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct DownloadLogArgs {
  std::string pipeline_id;
  std::optional<std::string> output;
};

}  // namespace

Command download_log_command() {
  return Cmd<DownloadLogArgs>("download-log")
      .about_("下载 Runner 日志")
      .arg(&DownloadLogArgs::pipeline_id, pipeline_pos())
      .arg(&DownloadLogArgs::output, opt("output", "output", "OUTPUT", "输出文件路径（不指定则输出到 stdout）")
                                         .short_('o')
                                         .hint_(ValueHint::FilePath));
}

}  // namespace quarn::cli::build
