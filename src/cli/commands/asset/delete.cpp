// quarnctl asset delete
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/git.h"
#include "api/ops/transfer_downloads.h"
#include "cli/commands/asset/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "cli/kit/value_enums.h"
#include "util/error.h"

namespace quarn::cli::asset {
namespace {

using namespace defs;

// asset_type decides how the rest is read. Unset, path is a commit reference and asset_id is
// needed; set, path is a repository file or image path and the parser keeps asset_id out.
struct DeleteArgs {
  std::string path;
  std::optional<std::string> asset_id;
  std::optional<AssetKind> asset_type;
  bool yes = false;
};

// A refused deletion is the platform's error: no success line follows it.
void run(Context& ctx, const DeleteArgs& a) {
  const auto& c = ctx.client();
  if (!a.asset_type) {
    // The parser cannot tie ASSET_ID to the absence of --type, so the gap is caught here, before
    // any look-up or prompt.
    if (!a.asset_id) throw Error("删除 Commit 附件时必须提供 ASSET_ID");
    // The look-up comes before the prompt, and its result is what gets deleted from: a branch that
    // moves while the user decides does not change the commit. The prompt and the success line
    // show the reference as typed.
    const std::string sha = resolve_commit_sha(c, a.path);
    if (!confirm(ctx, fmt::format("确认删除 Commit {} 下的附件 {}？此操作不可恢复", a.path, *a.asset_id), a.yes))
      return;
    api::delete_commit_asset(c, c.repo, sha, *a.asset_id);
    ctx.err().print("✓ 已删除附件 {} (Commit {})\n", *a.asset_id, a.path);
    return;
  }
  if (*a.asset_type == AssetKind::File) {
    if (!confirm(ctx, fmt::format("确认删除仓库通用文件 {}？此操作不可恢复", a.path), a.yes)) return;
    api::delete_repo_file(c, c.repo, a.path);
    ctx.err().print("✓ 已删除仓库通用文件 {}\n", a.path);
    return;
  }
  // Reached for each kind other than File, so a new AssetKind value needs its own branch above or
  // it is handled as an image.
  if (!confirm(ctx, fmt::format("确认删除仓库图片 {}？此操作不可恢复", a.path), a.yes)) return;
  api::delete_repo_image(c, c.repo, a.path);
  ctx.err().print("✓ 已删除仓库图片 {}\n", a.path);
}

}  // namespace

// The conflict names the id `asset_type`, not the visible option --type; renaming the id means
// changing both places.
Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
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
