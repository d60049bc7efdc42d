// quarnctl extension registry refresh
#include <filesystem>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::extension::registry {
namespace {

using namespace defs;

struct RefreshArgs {
  std::filesystem::path file;
  bool dry_run = false;
};

}  // namespace

Command refresh_command() {
  return Cmd<RefreshArgs>("refresh")
      .about_("从 QUARN API 刷新 registry entry 元数据（CI 用）")
      .long_about_("从 QUARN API 刷新 entry 的 stars / `latest_release` / `latest_release_at` 元数据")
      .arg(&RefreshArgs::file, pos("file", "FILE", "待刷新的 extensions.toml 文件路径")
                                   .required_()
                                   .type_(ValueType::Path)
                                   .hint_(ValueHint::FilePath))
      .arg(&RefreshArgs::dry_run, flag("dry_run", "dry-run", "dry-run：将新内容打到 stdout，不写回文件"));
}

}  // namespace quarn::cli::extension::registry
