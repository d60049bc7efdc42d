// quarnctl release asset-delete
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/release/common.h"

namespace quarn::cli::release {
namespace {

using namespace defs;

struct AssetDeleteArgs {
  std::string tag;
  std::string asset_name;
  bool confirm = false;
};

}  // namespace

Command asset_delete_command() {
  return Cmd<AssetDeleteArgs>("asset-delete")
      .about_("删除单个附件（alias：delete-asset）")
      .alias("delete-asset")
      .arg(&AssetDeleteArgs::tag, tag_pos())
      .arg(&AssetDeleteArgs::asset_name, opt("asset_name", "asset", "ASSET_NAME", "附件名称").required_())
      .arg(&AssetDeleteArgs::confirm, confirm_flag());
}

}  // namespace quarn::cli::release
