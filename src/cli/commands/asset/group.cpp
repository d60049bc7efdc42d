// asset: files attached to commits, and the files and images of comments.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace asset {
Command stats_command();
Command clean_command();
Command upload_command();
Command list_command();
Command download_command();
Command delete_command();
Command issue_files_command();
Command pr_files_command();
}  // namespace asset

Command define_asset() {
  return top_level_command("asset")
      .sub(asset::stats_command())
      .sub(asset::clean_command())
      .sub(asset::upload_command())
      .sub(asset::list_command())
      .sub(asset::download_command())
      .sub(asset::delete_command())
      .sub(asset::issue_files_command())
      .sub(asset::pr_files_command())
      .as_group();
}

}  // namespace quarn::cli
