// quarnctl asset issue-files
#include <optional>
#include <string>

#include "cli/commands/asset/common.h"

namespace quarn::cli::asset {
namespace {

// run_comment_files builds the request from kArea, whereas the kind passed to
// comment_files_command only fills help texts; keep the two equal.
struct IssueFilesArgs {
  std::string path;
  bool imgs = false;
  std::optional<std::string> output;
  static constexpr const char* kArea = "issues";
};

}  // namespace

Command issue_files_command() {
  return comment_files_command<IssueFilesArgs>("issue-files", "下载 Issue 评论里的附件 / 图片", "issues");
}

}  // namespace quarn::cli::asset
