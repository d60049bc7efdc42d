// quarnctl skill remove
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/skill/common.h"
#include "cli/kit/def_helpers.h"
#include "skills/installer.h"
#include "skills/lockfile.h"

namespace quarn::cli::skill {
namespace {

using namespace defs;

struct RemoveArgs {
  std::vector<std::string> skills;
  std::string scope = "project";
  std::optional<std::filesystem::path> dir;
  bool keep_files = false;
};

struct Target {
  std::string name;
  skills::QuarnSkillEntry entry;
};

// Every name is checked before anything is deleted. A recorded name that
// would lead out of the skills folder is passed over (with a warning when
// `warn`): the lock file is shared, and the name cannot name a skill folder.
std::vector<Target> checked_targets(const skills::Lockfile& lock, const std::vector<std::string>& names, bool warn) {
  std::vector<Target> out;
  for (const auto& name : names) {
    auto it = lock.skills.find(name);
    if (it == lock.skills.end()) {
      auto own = skills::own_skill_pairs(lock);
      std::string choices =
          own.empty() ? "(无已装的 quarn skill)" : join_names(own, [](const auto& p) { return p.first; });
      throw Error(fmt::format("skill '{}' 不在 lockfile 中\n\n可选 (quarn): {}", name, choices));
    }
    if (!skills::is_own_skill_entry(it->second))
      throw Error(fmt::format(
          "skill '{}' 的 sourceType 不是 \"quarn\"\n\n提示：quarnctl 只能管自家 sourceType=\"quarn\" 的 entry；其它 "
          "(gh/vercel) 请用对应 CLI 卸载",
          name));
    if (warn ? !skills::usable_recorded_name(name) : !skills::is_plain_skill_name(name)) continue;
    try {
      out.push_back({name, skills::deserialize_skill_entry(it->second)});
    } catch (const std::exception& e) {
      throw Error(fmt::format("lockfile '{}' entry 反序列化失败：{}", name, e.what()));
    }
  }
  return out;
}

// Takes the removed names out of the lock file as it is now.
void forget(const skills::LockfileLock& held, const std::vector<std::string>& names) {
  if (names.empty()) return;
  skills::update_lockfile(held, [&](skills::Lockfile& l) {
    bool changed = false;
    for (const auto& n : names)
      if (auto it = l.skills.find(n); it != l.skills.end() && skills::is_own_skill_entry(it->second)) {
        l.skills.erase(it);
        changed = true;
      }
    return changed;
  });
}

void run(Context& ctx, const RemoveArgs& a) {
  const auto lock_path = skills::lockfile_path();
  // Refusals come before anything changes, the lock file's lock included.
  (void)checked_targets(skills::read_lockfile(lock_path), a.skills, true);
  const auto base = skills::resolve_install_base(scope_of(a.scope, a.dir));
  skills::LockfileLock held(lock_path);
  // As the file is now that this run holds the lock.
  const auto targets = checked_targets(skills::read_lockfile(lock_path), a.skills, false);
  ctx.out().print("📂 base:    {}\n", base.string());
  ctx.out().print("📋 targets: {} skill(s) to remove\n", targets.size());
  if (a.keep_files) ctx.out().print("ℹ  --keep-files：仅删 lockfile entry，磁盘文件保留\n");
  ctx.out().print("\n");

  // What runs killed half-way left is put right first: a skill they moved
  // aside is back in its folder before it is looked at.
  if (!a.keep_files) skills::recover_staging(base);

  std::vector<std::string> removed;
  std::size_t deleted = 0, missing = 0;
  for (const auto& [name, entry] : targets) {
    ctx.out().print("── {} ──\n", ctx.out().shown_line(name));
    if (!a.keep_files) {
      // The lock file records no base: a folder of this name here may be the
      // user's own, and only this program's own folders go. Whose each one
      // is, is settled before any goes (a link counts by where it leads).
      const skills::SkillOrigin origin{entry.source, entry.skillPath};
      const auto canonical = skills::canonical_skill_dir(base, name);
      const auto canonical_owner = skills::canonical_folder_owner(canonical, origin);
      struct Place {
        std::string id;
        std::filesystem::path dir;
        skills::FolderOwner owner;
      };
      std::vector<Place> places{{"canonical", canonical, canonical_owner}};
      for (const auto& id : entry.installedAgents) {
        const auto* agent = skills::find_agent_by_id(id);
        if (!agent) {
          places.push_back({id, {}, skills::FolderOwner::Missing});
          continue;
        }
        const auto dir = skills::agent_skill_dir(base, *agent, name);
        if (skills::is_canonical_place(dir, canonical)) continue;
        places.push_back({id, dir, skills::agent_folder_owner(dir, canonical, canonical_owner, origin)});
      }
      // Names and agent ids come from the lock file: one safe line each on a terminal.
      auto shown = [&](const std::filesystem::path& dir) { return ctx.out().shown_line(dir.string()); };
      std::size_t ours = 0, foreign = 0;
      for (const auto& p : places) {
        if (p.dir.empty()) {
          ctx.out().print("  [warn] lockfile 记录的 agent '{}' 未知（跳过删除）\n", ctx.out().shown_line(p.id));
          continue;
        }
        const bool is_canonical = &p == &places.front();
        // Install writes nothing through a linked parent that leads out of
        // the base; what is there is not this base's to delete.
        if (p.owner != skills::FolderOwner::Missing && skills::parent_leaves_base(base, p.dir)) {
          ctx.out().print("  [keep] {} 的上级目录是指向安装根目录 {} 之外的符号链接，保留: {}\n",
                          ctx.out().shown_line(p.id), shown(base), shown(p.dir));
          ++foreign;
          continue;
        }
        if (p.owner == skills::FolderOwner::Foreign) {
          ctx.out().print("  [keep] {} 不是 quarnctl 创建的，保留: {}\n", ctx.out().shown_line(p.id), shown(p.dir));
          ++foreign;
          continue;
        }
        auto out = p.owner == skills::FolderOwner::Ours ? skills::remove_installed_path(p.dir, base)
                                                        : skills::RemoveOutcome{skills::RemoveOutcome::Missing, ""};
        if (out.kind == skills::RemoveOutcome::Failed) {
          // What was removed so far leaves the lock file too; once the
          // skill is gone from its canonical folder, its entry goes as well.
          if (!is_canonical && canonical_owner != skills::FolderOwner::Foreign) removed.push_back(name);
          forget(held, removed);
          if (is_canonical) throw Error(fmt::format("删除 canonical skill 目录失败：{}", p.dir.string()), {out.error});
          throw Error(fmt::format("删除 agent '{}' skill 目录失败：{}", p.id, p.dir.string()), {out.error});
        }
        if (out.kind == skills::RemoveOutcome::Deleted) {
          if (is_canonical) ctx.out().print("  [del] canonical: {}\n", shown(p.dir));
          else ctx.out().print("  [del] {}: {}\n", ctx.out().shown_line(p.id), shown(p.dir));
          ++ours;
          ++deleted;
        } else {
          if (is_canonical) ctx.out().print("  [skip] canonical 不存在: {}\n", shown(p.dir));
          else ctx.out().print("  [skip] {} 不存在: {}\n", ctx.out().shown_line(p.id), shown(p.dir));
          ++missing;
        }
      }
      if (foreign > 0 && ours == 0) {
        // Only folders that are not this program's: its installation is
        // elsewhere, and so its entry stays.
        ctx.out().print("  ⚠ 此处只有不是 quarnctl 创建的目录（安装在别处），lockfile entry 保留\n");
        continue;
      }
    }
    removed.push_back(name);
    ctx.out().print("  ✓ removed\n");
  }
  forget(held, removed);
  ctx.out().print("\n🎉 removed {} skill(s) from lockfile; {} dirs deleted from disk; {} missing dirs skipped\n",
                  removed.size(), deleted, missing);
}

}  // namespace

Command remove_command() {
  return Cmd<RemoveArgs>("remove", run)
      .about_("卸载已装的 quarn skill（alias `rm`）")
      .alias("rm")
      .arg(&RemoveArgs::skills, skills_arg("要卸载的 skill name（多个空格分隔）").required_())
      .arg(&RemoveArgs::scope, scope_arg("安装 scope: `project`（默认）或 `user`"))
      .arg(&RemoveArgs::dir, dir_arg("自定义目标根目录（覆盖 `--scope`）"))
      .arg(&RemoveArgs::keep_files, flag("keep-files", "仅从 lockfile 移除，保留磁盘文件（给 manual 接管场景）"));
}

}  // namespace quarn::cli::skill
