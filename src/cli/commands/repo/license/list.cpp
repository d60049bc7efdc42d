// quarnctl repo license list
#include <optional>
#include <string>

#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::license {
namespace {

using namespace defs;

// Lists the license templates through the shared run_template_list with the License kind. The
// featured switch is false unless --featured is given and is passed on for the helper to apply,
// and a repo or git_ref that was not given travels as an empty optional.
struct ListArgs {
  bool featured = false;
  std::optional<std::string> repo;
  std::optional<std::string> git_ref;
};

void run(Context& ctx, const ListArgs& a) {
  run_template_list(ctx, TemplateKind::License, {.repo = a.repo, .git_ref = a.git_ref, .featured = a.featured});
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出所有可用的 license 模板")
      .hidden_alias("ls")
      .arg(&ListArgs::featured, flag("featured", "只列出 featured 的 license（如 MIT / Apache-2.0 / GPL-3.0）"))
      .arg(&ListArgs::repo,
           opt("repo", "REPO", "覆盖默认的模板仓库（默认从 `templates.license_repo` 读取）").shadows_global_())
      .arg(&ListArgs::git_ref, template_ref_opt());
}

}  // namespace quarn::cli::repo::license
