// quarnctl repo license view
#include <optional>
#include <string>

#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::license {
namespace {

using namespace defs;

// Shows one license template by handing the parsed options to the shared run_template_view with
// the License kind. The name is a required positional, so parsing has to supply it before run is
// called. web is false without --web, and an absent repo or git_ref stays an empty optional for
// the helper to resolve.
struct ViewArgs {
  std::string name;
  bool web = false;
  std::optional<std::string> repo;
  std::optional<std::string> git_ref;
};

void run(Context& ctx, const ViewArgs& a) {
  run_template_view(ctx, TemplateKind::License, {.name = a.name, .web = a.web, .repo = a.repo, .git_ref = a.git_ref});
}

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view", run)
      .about_("查看指定 license 模板的内容")
      .arg(&ViewArgs::name,
           pos("name", "NAME", "模板名（SPDX ID，如 MIT / Apache-2.0 / GPL-3.0；不带 .txt 后缀）").required_())
      .arg(&ViewArgs::web, flag("web", "在浏览器中打开 license 模板文件页面").short_('w'))
      .arg(&ViewArgs::repo,
           opt("repo", "REPO", "覆盖默认的模板仓库（默认从 `templates.license_repo` 读取）").shadows_global_())
      .arg(&ViewArgs::git_ref, template_ref_opt());
}

}  // namespace quarn::cli::repo::license
