// quarnctl build download-log
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/build.h"
#include "cli/commands/build/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/staged_file.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct DownloadLogArgs {
  std::string pipeline_id;
  std::optional<std::string> output;
};

void run(Context& ctx, const DownloadLogArgs& a) {
  const auto& client = ctx.client();
  std::string text;
  try {
    text = api::get_text(client, api::download_runner_log.url(client, client.repo, a.pipeline_id));
  } catch (const Error& e) {
    throw Error::wrap(fmt::format("下载流水线 {} 日志失败", a.pipeline_id), e);
  }
  if (a.output) {
    // Through a temporary file and a rename, as every download: an interrupted
    // run never leaves half a log in place of the old file, and a link at the
    // name is replaced, never written through.
    try {
      util::write_file_staged(*a.output, text, {.at_link = util::AtLink::Replace});
    } catch (const Error& e) {
      throw with_io_cause(fmt::format("写入日志文件 {} 失败", *a.output), e);
    }
    ctx.err().print("✓ 日志已保存到 {}\n", *a.output);
    return;
  }
  if (!text.ends_with('\n')) text += '\n';
  // Text any contributor controls: shown safely on a terminal, exact elsewhere.
  ctx.out().print(text);
}

}  // namespace

Command download_log_command() {
  return Cmd<DownloadLogArgs>("download-log", run)
      .section_("ops", 2)
      .about_("下载 Runner 日志")
      .arg(&DownloadLogArgs::pipeline_id, pipeline_pos())
      .arg(&DownloadLogArgs::output,
           opt("output", "OUTPUT", "输出文件路径（不指定则输出到 stdout）").short_('o').hint_(ValueHint::FilePath));
}

}  // namespace quarn::cli::build
