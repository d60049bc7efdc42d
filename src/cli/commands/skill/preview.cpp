// quarnctl skill preview
#include <string>

#include <fmt/format.h>
#include "api/client/special.h"
#include "cli/commands/skill/common.h"
#include "cli/kit/def_helpers.h"
#include "skills/source.h"
#include "util/error.h"

namespace quarn::cli::skill {
namespace {

using namespace defs;

struct PreviewArgs {
  std::string repo;
  std::string skill;
};

// Turns the repo argument into a repository path and a ref, then fetches one file at that ref.
// Progress lines and the banner go to err and the document to out, so a redirected stdout holds
// the Markdown without them.
void run(Context& ctx, const PreviewArgs& a) {
  auto src = skills::parse_skill_source(a.repo);
  const std::string repo_path = skills::format_skill_repo_path(src);
  ctx.err().print("📦 source: {} (host={}, repo={})\n", a.repo, skills::display_host(src.host), repo_path);
  const auto& client = ctx.client();
  const std::string ref = skills::resolve_skill_ref(client, repo_path, src.ref);
  ctx.err().print("🔖 ref:    {}\n", ctx.err().shown_line(ref));
  // For skill "demo" this gives "skills/demo/SKILL.md"; with ref "main" the request below asks for
  // "main/skills/demo/SKILL.md".
  const std::string path = fmt::format("skills/{}/SKILL.md", a.skill);
  ctx.err().print("📄 path:   {}\n", ctx.err().shown_line(path));
  std::string text;
  try {
    text = api::get_raw_file_bytes(client, repo_path, fmt::format("{}/{}", ref, path), 0);
  } catch (const std::exception& e) {
    // A std::exception of another cause, such as a failed connection, gets this same hint, so `e`
    // is passed along to keep the underlying reason.
    throw Error::wrap(fmt::format("拉 SKILL.md 失败：{} 的 '{}' (ref={})\n\n提示：skill 名是否正确？skill 必须在仓库的 "
                                  "skills/<NAME>/SKILL.md 路径下。",
                                  repo_path, a.skill, ref),
                      e);
  }
  ctx.err().print("─── SKILL.md ({} bytes) ───\n\n", text.size());
  ctx.err().flush();
  // The banner's byte count is taken before this newline is added. An empty file does not end in
  // '\n' either, so it prints as one blank line.
  if (!text.ends_with('\n')) text += '\n';
  ctx.out().print(text);
}

}  // namespace

Command preview_command() {
  return Cmd<PreviewArgs>("preview", run)
      .about_("不安装，仅预览 skill 的 SKILL.md 到 stdout")
      .arg(&PreviewArgs::repo, pos("repo", "REPO", kRepoHelp).required_())
      .arg(&PreviewArgs::skill,
           pos("skill", "SKILL", "要预览的 skill name（必填，与 install 的 `<SKILL>...` 不同 — preview 单 skill）")
               .required_());
}

}  // namespace quarn::cli::skill
