// repo asset: files and images stored with a repository.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::repo {
namespace asset {
Command list_command();
Command delete_command();
}  // namespace asset

Command asset_group() {
  return Command("asset")
      .section_("manage", 16)
      .about_("管理仓库资产")
      .sub(asset::list_command())
      .sub(asset::delete_command())
      .as_group();
}

}  // namespace quarn::cli::repo
