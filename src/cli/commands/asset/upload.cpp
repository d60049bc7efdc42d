// quarnctl asset upload
#include <string>

#include "cli/commands/asset/common.h"
#include "cli/commands/def_helpers.h"

namespace quarn::cli::asset {
namespace {

using namespace defs;

struct UploadArgs {
  std::string sha1;
  std::string file_path;
};

}  // namespace

Command upload_command() {
  return Cmd<UploadArgs>("upload")
      .about_("上传文件到指定 Commit")
      .arg(&UploadArgs::sha1, opt("sha1", "sha1", "SHA1", kShaHelp).required_())
      .arg(
          &UploadArgs::file_path,
          opt("file_path", "file", "FILE_PATH", "要上传的文件路径").short_('f').required_().hint_(ValueHint::FilePath));
}

}  // namespace quarn::cli::asset
