// quarnctl skill update
#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/commands/skill/common.h"
#include "cli/commands/skill/steps.h"
#include "cli/kit/def_helpers.h"
#include "skills/lockfile.h"
#include "skills/source.h"

namespace quarn::cli::skill {
namespace {

using namespace defs;

struct UpdateArgs {
  std::vector<std::string> skills;
  bool all = false;
  std::string scope = "project";
  std::optional<std::filesystem::path> dir;
  std::optional<std::string> agent;
  bool all_agents = false;
  bool copy = false;
  bool force = false;
};

// The same files: equal sets of (path, sha).
bool same_files(const std::vector<skills::FetchedSkillFile>& fetched, const std::vector<skills::FileEntry>& recorded) {
  std::set<std::pair<std::string, std::string>> a, b;
  for (const auto& f : fetched) a.emplace(f.path, f.sha);
  for (const auto& f : recorded) b.emplace(f.path, f.sha);
  return a == b;
}

void run(Context& ctx, const UpdateArgs& a) {
  if (a.skills.empty() && !a.all)
    throw Error(
        "必须显式指定要 update 的 skill 名，或加 --all 升级所有非 pinned skill\n\n提示：\n  quarnctl skill update "
        "--all\n  quarnctl skill update <SKILL>...");
  // Read once here; the entries are compared with a fresh read under the
  // lock before anything is replaced, and written once at the end.
  const auto lock_path = skills::lockfile_path();
  const auto lock = skills::read_lockfile(lock_path);
  auto entries = skills::own_skill_entries(lock);
  if (entries.empty()) {
    ctx.out().print("无已安装 quarn skill（lockfile: {}）\n", lock_path.string());
    return;
  }
  std::vector<std::pair<std::string, skills::QuarnSkillEntry>> chosen;
  if (!a.skills.empty()) {
    std::map<std::string_view, const std::pair<std::string, skills::QuarnSkillEntry>*> by_name;
    for (const auto& e : entries) by_name.emplace(e.first, &e);
    std::set<std::string_view> taken;
    for (const auto& name : a.skills) {
      auto it = by_name.find(name);
      if (it == by_name.end())
        throw Error(fmt::format("skill '{}' 不在 quarn lockfile 中（sourceType=\"quarn\"）\n\n可选: {}", name,
                                join_names(entries, [](const auto& e) { return e.first; })));
      // A name given twice is one skill: updated once.
      if (taken.insert(it->first).second) chosen.push_back(*it->second);
    }
  } else {
    chosen = entries;
  }
  std::size_t pinned_skipped = 0;
  std::vector<std::pair<std::string, skills::QuarnSkillEntry>> todo;
  for (auto& c : chosen) {
    if (c.second.pinnedRef && !a.force) {
      ctx.out().print("⏭  {}: pinned (={})，跳过 — 用 --force 强制升级\n", ctx.out().shown_line(c.first),
                      ctx.out().shown_line(*c.second.pinnedRef));
      ++pinned_skipped;
      continue;
    }
    todo.push_back(std::move(c));
  }
  if (todo.empty()) {
    ctx.out().print("\n没有可升级的 quarn skill（{} 个 pinned 全部跳过）\n", pinned_skipped);
    return;
  }

  const auto base = skills::resolve_install_base(scope_of(a.scope, a.dir));
  const auto agents = skills::select_skill_agents(a.agent);
  ctx.out().print("📋 targets: {} skill(s) to update\n", todo.size());
  ctx.out().print("🤖 agents:  {} ({})\n", agents.size(),
                  join_names(agents, [](const skills::AgentSpec* x) { return std::string(x->id); }));
  ctx.out().print("📂 base:    {}\n\n", base.string());
  const auto& client = ctx.client();
  const std::string now = skills::lock_timestamp_now();

  skills::check_lockfile_writable(lock_path);
  const skills::MadeFolderGuard agents_folder(base / ".agents");
  // Fetched and staged without the lock (a download may take long); the
  // files of each wait on disk, not in memory.
  std::size_t up_to_date = 0;
  std::vector<skills::PendingSkill> pending;
  std::string last_header;
  // A skill that fails ends the command, but those staged before it are
  // still put in place and recorded, as they would have been one by one.
  std::exception_ptr failure;
  try {
    for (auto& [name, entry] : todo) {
      ctx.out().print("── {} ──\n", ctx.out().shown_line(name));
      last_header = name;
      const std::string ref = skills::resolve_skill_ref(client, entry.source, std::nullopt);
      // Refs come from the lock file and the server: one line each on a terminal.
      ctx.out().print("  [ref]      old={} new={}\n", ctx.out().shown_line(entry.ref), ctx.out().shown_line(ref));
      auto found = skills::discover_skill_files(client, entry.source, entry.skillRoot, ref);
      if (found.empty()) {
        ctx.out().print("  ⚠ 远端目录 '{}/' 为空，跳过\n", ctx.out().shown_line(entry.skillRoot));
        continue;
      }
      // Without a SKILL.md the new folder would carry no stamp: no later run
      // could tell it for this program's, so it could be neither updated nor
      // removed. The installed skill stays as it is.
      if (std::none_of(found.begin(), found.end(), [](const auto& f) { return f.rel_path == "SKILL.md"; })) {
        ctx.out().print("  ⚠ 远端目录 '{}/' 缺 SKILL.md，跳过\n", ctx.out().shown_line(entry.skillRoot));
        continue;
      }
      auto files = skills::download_skill_files(client, entry.source, ref, found);
      std::size_t bytes = 0;
      for (const auto& f : files) bytes += f.content.size();
      ctx.out().print("  [download] {} files / {} bytes\n", files.size(), bytes);
      if (!a.force && ref == entry.ref && same_files(files, entry.files)) {
        ctx.out().print("  ✓ up-to-date (no changes)\n");
        ++up_to_date;
        continue;
      }
      for (auto& f : files)
        if (f.path == "SKILL.md") stamp_skill_md(f, entry.host, entry.source, ref, entry.skillRoot, entry.pinnedRef);

      skills::PendingSkill p;
      p.name = name;
      p.read = lock.skills.at(name);
      // The entry may be of another project (the lock file records no base):
      // a folder here without its stamp is the user's own, and stays. Update's
      // --force rewrites this program's folders and lifts the pin; taking over
      // another's folder is install --force's to do.
      p.policy = {.force = false,
                  .copied_by_us = {},
                  .origin = {.repo = entry.source, .skill_path = entry.skillPath},
                  .take_over_hint = "用 quarnctl skill install --force 重装"};
      if (entry.installMode == "copy") p.policy.copied_by_us = entry.installedAgents;
      p.staged = skills::stage_install_files(files, base, name, agents, p.policy);

      p.entry = std::move(entry);
      p.entry.ref = ref;
      p.entry.files = file_entries(files);
      p.entry.skillFileSha = skill_md_sha(files);
      p.entry.updatedAt = now;
      p.entry.installedAgents.clear();
      for (const auto* ag : agents) p.entry.installedAgents.emplace_back(ag->id);
      p.entry.installMode = a.copy ? "copy" : "symlink";
      p.files = files.size();
      pending.push_back(std::move(p));
    }
  } catch (...) {
    failure = std::current_exception();
  }

  const skills::PlacedCount placed =
      place_and_report(ctx, lock_path, base, pending, agents, a.copy, last_header, [&](const skills::PendingSkill&) {
        ctx.out().print("  [install]  → {} agent dirs\n", agents.size());
        ctx.out().print("  ✓ updated\n");
      });
  if (failure) std::rethrow_exception(failure);
  ctx.out().print("\n🎉 updated {} skill(s) / {} files; up-to-date {}; pinned skipped {}\n", placed.done, placed.files,
                  up_to_date, pinned_skipped);
  // A skill asked for and passed over is not updated.
  fail_if_passed_over(placed, "更新");
}

}  // namespace

Command update_command() {
  return Cmd<UpdateArgs>("update", run)
      .about_("把已装的 quarn skill 升到最新版本")
      .arg(&UpdateArgs::skills, skills_arg("要 update 的 skill name（多个空格分隔）；不传必须加 `--all`"))
      .arg(&UpdateArgs::all, flag("all", "更新所有非 pinned 的 quarn skill"))
      .arg(&UpdateArgs::scope, scope_arg(kScopeHelp))
      .arg(&UpdateArgs::dir, dir_arg("自定义目标根目录（覆盖 `--scope`）"))
      .arg(&UpdateArgs::agent, agent_arg())
      .arg(&UpdateArgs::all_agents, all_agents_arg())
      .arg(&UpdateArgs::copy, flag("copy", kCopyHelp))
      .arg(&UpdateArgs::force, flag("force", "同时升级 pinned 的 skill / 强制重写即使 sha 一致"));
}

}  // namespace quarn::cli::skill
