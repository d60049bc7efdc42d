// quarnctl extension registry validate
#include <filesystem>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::extension::registry {
namespace {

using namespace defs;

struct ValidateArgs {
  std::filesystem::path file;
};

}  // namespace

Command validate_command() {
  return Cmd<ValidateArgs>("validate")
      .about_("校验本地 extensions.toml schema")
      .long_about_("校验本地 extensions.toml 是否符合 registry schema")
      .arg(&ValidateArgs::file, pos("file", "FILE", "待校验的 extensions.toml 文件路径")
                                    .required_()
                                    .type_(ValueType::Path)
                                    .hint_(ValueHint::FilePath));
}

}  // namespace quarn::cli::extension::registry
