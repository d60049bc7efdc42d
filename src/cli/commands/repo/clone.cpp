// quarnctl repo clone
#include <cstdint>
#include <optional>
#include <string>

#include <vector>

#include <fmt/format.h>

#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/git.h"
#include "util/error.h"
#include "util/process.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct CloneArgs {
  std::string repo;
  std::optional<std::string> dir;
  std::optional<std::uint32_t> depth;
};

void run(Context& ctx, const CloneArgs& a) {
  const std::string url = fmt::format("https://{}/{}.git", ctx.domain(), a.repo);
  util::SpawnOptions o;
  o.argv = {"git", "clone"};
  if (a.depth) {
    o.argv.push_back("--depth");
    o.argv.push_back(std::to_string(*a.depth));
  }
  // After "--" neither the URL nor DIR can be read as an option.
  o.argv.push_back("--");
  o.argv.push_back(url);
  if (a.dir) o.argv.push_back(*a.dir);
  // git talks to the user directly: its progress and prompts are theirs.
  o.capture_stdout = false;
  o.capture_stderr = false;
  // The clone is a new repository of its own, made here: a GIT_DIR, an index
  // or a work tree the caller exported is not its.
  core::run_in_own_folder(o, ".");
  util::ProcessResult r;
  try {
    r = util::run_process(o);
  } catch (const Error& e) {
    throw Error(fmt::format("执行 git clone 失败：{}", e.causes().empty() ? e.message() : e.causes().back()));
  }
  if (!r.ok()) throw Error(fmt::format("git clone 退出码：{}", r.signaled ? -1 : r.status));
  ctx.err().print("✓ 仓库已克隆到 ./{}\n", a.dir ? *a.dir : last_segment(a.repo));
}

}  // namespace

Command clone_command() {
  return Cmd<CloneArgs>("clone", run)
      .section_("core", 5)
      .about_("克隆仓库到本地")
      .arg(&CloneArgs::repo, repo_pos(kRequiredRepoHelp).required_())
      .arg(&CloneArgs::dir, opt("dir", "DIR", "克隆到指定目录").hint_(ValueHint::DirPath))
      .arg(&CloneArgs::depth, opt("depth", "DEPTH", "浅克隆深度").range(ValueType::U32, 0, UINT32_MAX));
}

}  // namespace quarn::cli::repo
