// repo file: reading files of a repository.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo {
namespace file {
Command list_command();
Command raw_command();
Command head_command();
}  // namespace file

Command file_group() {
  return Command("file")
      .section_("manage", 4)
      .about_("读取仓库文件")
      .sub(file::list_command())
      .sub(file::raw_command())
      .sub(file::head_command())
      .as_group();
}

}  // namespace quarn::cli::repo
