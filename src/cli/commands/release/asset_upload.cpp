// quarnctl release asset-upload
#include <cstdint>
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/release/common.h"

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

}  // namespace

Command asset_upload_command() {
  return Cmd<AssetUploadArgs>("asset-upload")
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
      .arg(&AssetUploadArgs::clobber, flag("clobber", "clobber", "覆盖同名已有附件（先删后传）"))
      .arg(&AssetUploadArgs::concurrency, concurrency_arg());
}

}  // namespace quarn::cli::release
