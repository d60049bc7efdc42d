// quarnctl repo gitignore list
#include <optional>
#include <string>

#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::gitignore {
namespace {

using namespace defs;

// Lists the gitignore templates by handing the parsed options to the shared run_template_list with
// the Gitignore kind. A repo or git_ref that was not given travels on as an empty optional, so the
// fallback is left to that helper.
struct ListArgs {
  std::optional<std::string> repo;
  std::optional<std::string> git_ref;
};

void run(Context& ctx, const ListArgs& a) {
  run_template_list(ctx, TemplateKind::Gitignore, {.repo = a.repo, .git_ref = a.git_ref});
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出所有可用的 gitignore 模板")
      .hidden_alias("ls")
      .arg(&ListArgs::repo,
           opt("repo", "REPO", "覆盖默认的模板仓库（默认从 `templates.gitignore_repo` 读取）").shadows_global_())
      .arg(&ListArgs::git_ref, template_ref_opt());
}

}  // namespace quarn::cli::repo::gitignore
