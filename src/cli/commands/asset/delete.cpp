// quarnctl asset delete
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/value_enums.h"

namespace quarn::cli::asset {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string path;
  std::optional<std::string> asset_id;
  std::optional<AssetKind> asset_type;
  bool yes = false;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete")
      .about_("删除 Commit 附件或仓库通用文件 / 图片")
      .long_about_(
          "删除 Commit 附件或仓库通用文件 / 图片。\n\n"
          "不指定 --type：PATH 是 commit SHA（支持短 SHA / 分支 / tag），并须提供从 `asset list <SHA>` 获取的 "
          "ASSET_ID。\n"
          "--type file：PATH 是文件 URL 中 `/{repo}/-/files/` 后的路径。\n"
          "--type img：PATH 是图片 URL 中 `/{repo}/-/imgs/` 后的路径。")
      .alias("rm")
      .arg(&DeleteArgs::path, pos("path", "PATH",
                                  "默认是 commit SHA（支持短 SHA / 分支 / tag）；--type file/img 时取上传响应 "
                                  "assets.path 中 files/ 或 imgs/ 后的部分")
                                  .required_())
      .arg(&DeleteArgs::asset_id,
           pos("asset_id", "ASSET_ID", "Commit 附件 ID；指定 --type 时不提供").conflicts({"asset_type"}))
      .arg(&DeleteArgs::asset_type,
           opt("asset_type", "type", "TYPE", "删除仓库通用文件或图片；不指定时保持 Commit 附件删除行为")
               .possible(asset_kind_values()))
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::asset
