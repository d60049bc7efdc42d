// quarnctl pr files
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct FilesArgs {
  std::string number;
};

}  // namespace

Command files_command() {
  return Cmd<FilesArgs>("files")
      .about_("列出 PR 改动的文件")
      .after_help_(fields(
          {"additions", "blob_url", "contents_url", "deletions", "filename", "patch", "raw_url", "sha", "status"}))
      .arg(&FilesArgs::number, number_pos());
}

}  // namespace quarn::cli::pull
