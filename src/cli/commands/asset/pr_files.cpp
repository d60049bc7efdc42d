// quarnctl asset pr-files
#include <optional>
#include <string>

#include "cli/commands/asset/common.h"

namespace quarn::cli::asset {
namespace {

// kArea selects the request path through run_comment_files; the kind given to
// comment_files_command only words the help, so both must match.
struct PrFilesArgs {
  std::string path;
  bool imgs = false;
  std::optional<std::string> output;
  static constexpr const char* kArea = "pulls";
};

}  // namespace

Command pr_files_command() {
  return comment_files_command<PrFilesArgs>("pr-files", "下载 PR 评论里的附件 / 图片", "pulls");
}

}  // namespace quarn::cli::asset
