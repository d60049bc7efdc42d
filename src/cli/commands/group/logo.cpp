// quarnctl group logo
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

struct LogoArgs {
  std::string group;
  std::string path;
};

}  // namespace

Command logo_command() {
  return Cmd<LogoArgs>("logo")
      .about_("更新组织 Logo（alias `update-logo`）")
      .alias("update-logo")
      .arg(&LogoArgs::group, group_pos())
      .arg(&LogoArgs::path, pos("path", "PATH", "Logo 文件路径").required_().hint_(ValueHint::FilePath));
}

}  // namespace quarn::cli::group
