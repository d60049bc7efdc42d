// quarnctl extension create
#include <filesystem>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::extension {
namespace {

using namespace defs;

struct CreateArgs {
  std::string name;
  std::optional<std::filesystem::path> path;
};

}  // namespace

Command create_command() {
  return Cmd<CreateArgs>("create")
      .about_("创建新 extension 项目脚手架（Rust 极简模板）")
      .long_about_("创建新 extension 项目脚手架（Rust 极简模板，Phase 5）")
      .arg(&CreateArgs::name,
           pos("name", "NAME", "extension 名称（必须以 `quarn-` 开头，与最终 binary 名一致）").required_())
      .arg(&CreateArgs::path, opt("path", "path", "PATH", "目标路径（默认 `$PWD/<NAME>`）")
                                  .short_('p')
                                  .type_(ValueType::Path)
                                  .hint_(ValueHint::DirPath));
}

}  // namespace quarn::cli::extension
