// quarnctl release asset-upload
#include <cstdint>
#include <string>
#include <vector>

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "api/ops/releases.h"
#include "cli/commands/release/common.h"
#include "cli/commands/release/upload.h"
#include "cli/kit/concurrency.h"
#include "cli/kit/def_helpers.h"
#include "util/error.h"

namespace quarn::cli::release {
namespace {

using namespace defs;

struct AssetUploadArgs {
  std::string tag_name;
  std::vector<std::string> files;
  std::vector<std::string> file_paths;
  bool clobber = false;
  std::uint8_t concurrency = 5;
};

// With --clobber the new file is uploaded first, with the usual grant; the
// old asset is deleted only once the new one is confirmed, so a failed upload
// loses nothing. A platform that refuses the grant for an existing name gets
// the old order (delete, then upload), and a failure then says plainly that
// the old asset is gone.
void run(Context& ctx, const AssetUploadArgs& a) {
  transfer::require_concurrency(a.concurrency, kConcurrencyDisplay, 255);
  const auto& c = ctx.client();
  const std::string repo = ctx.repo();
  std::vector<std::string> inputs = a.files;
  inputs.insert(inputs.end(), a.file_paths.begin(), a.file_paths.end());
  auto files = expand_upload_files(ctx, inputs);
  ctx.err().print("准备上传 {} 个文件到 Release {}\n", files.size(), a.tag_name);
  auto release = api::get_release_by_tag(c, repo, a.tag_name);
  if (!release.id) throw Error("Release ID 为空");
  const std::string release_id = *release.id;

  auto find_asset = [](const api::Release& r, const std::string& name) -> const api::ReleaseAsset* {
    if (!r.assets) return nullptr;
    for (const auto& x : *r.assets)
      if (x.name && *x.name == name) return &x;
    return nullptr;
  };
  std::map<std::string, std::string> old_ids;  // file name -> the asset it replaces
  std::vector<std::string> clashes;
  for (const auto& f : files) {
    const api::ReleaseAsset* old = find_asset(release, f.name);
    if (!old) continue;
    if (!a.clobber) {
      clashes.push_back(f.name);
      continue;
    }
    if (!old->id) throw Error("已有附件 ID 为空");
    old_ids[f.name] = *old->id;
  }
  if (!clashes.empty()) throw Error(fmt::format("以下附件已存在（使用 --clobber 覆盖）：{}", join(clashes, ", ")));

  auto results = release_asset_upload_worker(ctx, c, repo, release_id, files, a.concurrency);

  if (!old_ids.empty()) {
    // Refused grants: the platform does not take a second asset of that name.
    std::vector<UploadFile> again;
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (results[i].ok || !results[i].grant_refused || !old_ids.contains(files[i].name)) continue;
      api::delete_release_asset(c, repo, release_id, old_ids[files[i].name]);
      ctx.err().print("已删除同名附件 {}\n", files[i].name);
      old_ids.erase(files[i].name);
      again.push_back(files[i]);
    }
    if (!again.empty()) {
      auto second = release_asset_upload_worker(ctx, c, repo, release_id, again, a.concurrency);
      for (const auto& r : second) {
        auto it = std::find_if(results.begin(), results.end(), [&](const UploadResult& x) { return x.name == r.name; });
        if (it == results.end()) continue;
        *it = r;
        if (!r.ok) it->error = fmt::format("同名旧附件已删除，但新文件上传失败：{}", r.error.value_or("未知错误"));
      }
    }
    // Uploaded and confirmed: now the namesakes still listed can go.
    std::vector<std::string> replaced;
    for (std::size_t i = 0; i < results.size(); ++i)
      if (results[i].ok && old_ids.contains(files[i].name)) replaced.push_back(files[i].name);
    if (!replaced.empty()) {
      auto now = api::get_release_by_tag(c, repo, a.tag_name);
      for (const auto& name : replaced) {
        const std::string& old_id = old_ids[name];
        bool old_listed = false, new_listed = false;
        if (now.assets)
          for (const auto& x : *now.assets) {
            if (!x.name || *x.name != name) continue;
            if (x.id && *x.id == old_id) old_listed = true;
            else new_listed = true;
          }
        // Replaced in place by the platform, or already gone: nothing to delete.
        if (!old_listed || !new_listed) continue;
        api::delete_release_asset(c, repo, release_id, old_id);
        ctx.err().print("已删除同名附件 {}\n", name);
      }
    }
  }

  std::size_t ok =
      static_cast<std::size_t>(std::count_if(results.begin(), results.end(), [](auto& r) { return r.ok; }));
  if (ok != results.size()) {
    print_failures(ctx, results);
    throw Error(fmt::format("上传完成：{} 成功，{} 失败", ok, results.size() - ok));
  }
  ctx.err().print("✓ 全部 {} 个文件已上传到 Release {}\n", ok, a.tag_name);
}

}  // namespace

Command asset_upload_command() {
  return Cmd<AssetUploadArgs>("asset-upload", run)
      .section_("asset", 1)
      .about_("上传附件到 Release（alias：upload）")
      .alias("upload")
      .after_help_(
          "文件参数支持三种形式：\n  文件路径    quarnctl release upload -t v1.0 app.zip\n  Glob pattern  "
          "quarnctl release upload -t v1.0 dist/*.tgz\n  目录       quarnctl release upload -t v1.0 "
          "release-artifacts/")
      .arg(&AssetUploadArgs::tag_name,
           opt("tag_name", "tag", "TAG_NAME", "Release 的 Tag 名称").short_('t').hidden_alias("tag-name").required_())
      .arg(&AssetUploadArgs::files, pos("files", "FILES", "文件路径、glob pattern 或目录（支持多个）").multiple_())
      .arg(&AssetUploadArgs::file_paths,
           opt("file_paths", "file", "FILE_PATHS", "要上传的文件路径（可重复，与位置参数合并；向后兼容老用法）")
               .short_('f')
               .multiple_()
               .hint_(ValueHint::FilePath))
      .arg(&AssetUploadArgs::clobber, flag("clobber", "覆盖同名已有附件（先删后传）"))
      .arg(&AssetUploadArgs::concurrency, concurrency_arg());
}

}  // namespace quarn::cli::release
