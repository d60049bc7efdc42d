// quarnctl repo create
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct CreateArgs {
  std::string name;
  std::optional<std::string> group;
  std::optional<std::string> description;
  std::optional<std::string> license;
  std::optional<std::string> gitignore;
  bool add_readme = false;
  bool private_ = false;
  bool secret = false;
  bool clone = false;
};

}  // namespace

Command create_command() {
  return Cmd<CreateArgs>("create")
      .about_("创建新仓库")
      .arg(&CreateArgs::name, pos("name", "NAME", "仓库名称").required_())
      .arg(&CreateArgs::group, opt("group", "group", "GROUP", "所属组织（不指定则创建到个人空间）"))
      .arg(&CreateArgs::description, opt("description", "description", "DESCRIPTION", "仓库描述").short_('d'))
      .arg(&CreateArgs::license,
           opt("license", "license", "LICENSE",
               "开源许可证（SPDX ID，如 MIT / Apache-2.0；用 `quarnctl repo license list` 查看可用值）")
               .short_('l'))
      .arg(&CreateArgs::gitignore,
           opt("gitignore", "gitignore", "GITIGNORE",
               ".gitignore 模板（如 Rust / Node / Python；用 `quarnctl repo gitignore list` 查看可用值）")
               .short_('g'))
      .arg(&CreateArgs::add_readme, flag("add_readme", "add-readme", "添加 README 文件（内容为 `# 仓库名` + 描述）"))
      .arg(&CreateArgs::private_, flag("private", "private", "创建私有仓库"))
      .arg(&CreateArgs::secret, flag("secret", "secret", "创建加密仓库"))
      .arg(&CreateArgs::clone, flag("clone", "clone", "创建后克隆到本地").short_('c'));
}

}  // namespace quarn::cli::repo
