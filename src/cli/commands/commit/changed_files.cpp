// quarnctl commit changed-files
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::commit {
namespace {

using namespace defs;

struct ChangedFilesArgs {
  std::string target;
  std::optional<std::string> output;
};

}  // namespace

Command changed_files_command() {
  return Cmd<ChangedFilesArgs>("changed-files")
      .about_("下载 commit 或两个 ref 之间的变更文件归档")
      .arg(&ChangedFilesArgs::target,
           pos("target", "COMMIT|BASE..HEAD", "commit 引用或 `BASE..HEAD`（支持短 SHA / 分支 / tag）").required_())
      .arg(&ChangedFilesArgs::output, opt("output", "output", "PATH", "保存路径（文件或目录，默认写入当前目录）")
                                          .short_('o')
                                          .hint_(ValueHint::AnyPath));
}

}  // namespace quarn::cli::commit
