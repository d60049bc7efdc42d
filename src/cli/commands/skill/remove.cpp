// quarnctl skill remove
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/skill/common.h"
#include "skills/lockfile.h"

namespace quarn::cli::skill {
namespace {

using namespace defs;

struct RemoveArgs {
  std::vector<std::string> skills;
  std::string scope;
  std::optional<std::filesystem::path> dir;
  bool keep_files = false;
};

void run(Context& ctx, const RemoveArgs& a) {
  const auto lock_path = skills::lockfile_path();
  auto lock = skills::read_lockfile(lock_path);
  // Every name is checked before anything is deleted.
  std::vector<skills::QuarnSkillEntry> entries;
  for (const auto& name : a.skills) {
    auto it = lock.skills.find(name);
    if (it == lock.skills.end()) {
      auto own = skills::own_skill_pairs(lock);
      std::string names =
          own.empty() ? "(无已装的 quarn skill)" : join_names(own, [](const auto& p) { return p.first; });
      throw Error(fmt::format("skill '{}' 不在 lockfile 中\n\n可选 (quarn): {}", name, names));
    }
    if (!skills::is_own_skill_entry(it->second))
      throw Error(fmt::format(
          "skill '{}' 的 sourceType 不是 \"quarn\"\n\n提示：quarnctl 只能管自家 sourceType=\"quarn\" 的 entry；其它 "
          "(gh/vercel) 请用对应 CLI 卸载",
          name));
    try {
      entries.push_back(skills::deserialize_skill_entry(it->second));
    } catch (const std::exception& e) {
      throw Error(fmt::format("lockfile '{}' entry 反序列化失败：{}", name, e.what()));
    }
  }
  const auto base = skills::resolve_install_base(scope_of(a.scope, a.dir));
  ctx.out().print("📂 base:    {}\n", base.string());
  ctx.out().print("📋 targets: {} skill(s) to remove\n", a.skills.size());
  if (a.keep_files) ctx.out().print("ℹ  --keep-files：仅删 lockfile entry，磁盘文件保留\n");
  ctx.out().print("\n");

  std::size_t deleted = 0, missing = 0;
  for (std::size_t i = 0; i < a.skills.size(); ++i) {
    const std::string& name = a.skills[i];
    ctx.out().print("── {} ──\n", name);
    if (!a.keep_files) {
      const auto canonical = skills::canonical_skill_dir(base, name);
      auto out = skills::remove_installed_path(canonical);
      if (out.kind == skills::RemoveOutcome::Failed) {
        // What was removed so far leaves the lock file too.
        skills::write_lockfile(lock_path, lock);
        throw Error(fmt::format("删除 canonical skill 目录失败：{}", canonical.string()), {out.error});
      }
      if (out.kind == skills::RemoveOutcome::Deleted) {
        ctx.out().print("  [del] canonical: {}\n", canonical.string());
        ++deleted;
      } else {
        ctx.out().print("  [skip] canonical 不存在: {}\n", canonical.string());
        ++missing;
      }
      for (const auto& id : entries[i].installedAgents) {
        const auto* agent = skills::find_agent_by_id(id);
        if (!agent) {
          ctx.out().print("  [warn] lockfile 记录的 agent '{}' 未知（跳过删除）\n", id);
          continue;
        }
        const auto dir = skills::agent_skill_dir(base, *agent, name);
        if (dir == canonical) continue;
        auto r = skills::remove_installed_path(dir);
        if (r.kind == skills::RemoveOutcome::Failed) {
          // The skill is gone from its canonical folder: its entry goes too.
          lock.skills.erase(name);
          skills::write_lockfile(lock_path, lock);
          throw Error(fmt::format("删除 agent '{}' skill 目录失败：{}", id, dir.string()), {r.error});
        }
        if (r.kind == skills::RemoveOutcome::Deleted) {
          ctx.out().print("  [del] {}: {}\n", id, dir.string());
          ++deleted;
        } else {
          ctx.out().print("  [skip] {} 不存在: {}\n", id, dir.string());
          ++missing;
        }
      }
    }
    lock.skills.erase(name);
    ctx.out().print("  ✓ removed\n");
  }
  skills::write_lockfile(lock_path, lock);
  ctx.out().print("\n🎉 removed {} skill(s) from lockfile; {} dirs deleted from disk; {} missing dirs skipped\n",
                  a.skills.size(), deleted, missing);
}

}  // namespace

Command remove_command() {
  return Cmd<RemoveArgs>("remove", run)
      .about_("卸载已装的 quarn skill（alias `rm`）")
      .alias("rm")
      .arg(&RemoveArgs::skills, skills_arg("要卸载的 skill name（多个空格分隔）").required_())
      .arg(&RemoveArgs::scope, scope_arg("安装 scope: `project`（默认）或 `user`"))
      .arg(&RemoveArgs::dir, dir_arg("自定义目标根目录（覆盖 `--scope`）"))
      .arg(&RemoveArgs::keep_files,
           flag("keep_files", "keep-files", "仅从 lockfile 移除，保留磁盘文件（给 manual 接管场景）"));
}

}  // namespace quarn::cli::skill
