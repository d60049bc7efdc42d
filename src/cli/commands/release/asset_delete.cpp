// quarnctl release asset-delete
#include <string>

#include <fmt/format.h>

#include "api/ops/releases.h"
#include "cli/commands/release/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/error.h"

namespace quarn::cli::release {
namespace {

using namespace defs;

// Deletes one named attachment from the release with the given tag. Run fetches the release, looks
// for the attachment by exact name, asks, and then deletes by the two IDs, since the request takes
// IDs and not names.
struct AssetDeleteArgs {
  std::string tag;
  std::string asset_name;
  bool confirm = false;
};

void run(Context& ctx, const AssetDeleteArgs& a) {
  const auto& c = ctx.client();
  auto release = api::get_release_by_tag(c, c.repo, a.tag);
  // Points into release.assets, so release must stay alive and unchanged until the deletion.
  const api::ReleaseAsset* asset = nullptr;
  if (release.assets)
    for (const auto& x : *release.assets)
      if (x.name && *x.name == a.asset_name) {
        // The first exact match wins; the search is case sensitive.
        asset = &x;
        break;
      }
  // An unknown name, or a release without attachments, fails before the question is asked.
  if (!asset) throw Error(fmt::format("在 Release \"{}\" 中未找到附件 \"{}\"", a.tag, a.asset_name));
  if (!core::confirm_yes_no(ctx, fmt::format("确认删除 Release \"{}\" 中的附件 \"{}\"？", a.tag, a.asset_name),
                            a.confirm))
    return;
  // Both IDs are optional in the reply and must be checked before they are dereferenced below.
  if (!asset->id) throw Error("附件 ID 为空");
  if (!release.id) throw Error("Release ID 为空");
  api::delete_release_asset(c, c.repo, *release.id, *asset->id);
  ctx.err().print("✓ 附件 \"{}\" 已从 Release \"{}\" 中删除\n", a.asset_name, a.tag);
}

}  // namespace

Command asset_delete_command() {
  return Cmd<AssetDeleteArgs>("asset-delete", run)
      .section_("asset", 4)
      .about_("删除单个附件（alias：delete-asset）")
      .alias("delete-asset")
      .arg(&AssetDeleteArgs::tag, tag_pos())
      .arg(&AssetDeleteArgs::asset_name, opt("asset_name", "asset", "ASSET_NAME", "附件名称").required_())
      .arg(&AssetDeleteArgs::confirm, confirm_flag());
}

}  // namespace quarn::cli::release
