// quarnctl skill install
#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/commands/skill/common.h"
#include "cli/commands/skill/steps.h"
#include "cli/kit/def_helpers.h"
#include "skills/lockfile.h"
#include "skills/source.h"

namespace quarn::cli::skill {
namespace {

using namespace defs;

struct InstallArgs {
  std::string repo;
  std::vector<std::string> skills;
  std::string scope = "project";
  std::optional<std::filesystem::path> dir;
  std::optional<std::string> agent;
  bool all_agents = false;
  std::optional<std::string> pin;
  bool copy = false;
  bool force = false;
};

void run(Context& ctx, const InstallArgs& a) {
  auto src = skills::parse_skill_source(a.repo);
  const std::string repo_path = skills::format_skill_repo_path(src);
  const std::string host = skills::display_host(src.host);
  ctx.out().print("📦 source: {} (host={}, repo={})\n", a.repo, host, repo_path);

  // The files come from the ref the entry records: a pin is the ref fetched.
  std::optional<std::string> explicit_ref = src.ref;
  if (a.pin) {
    if (src.ref && *src.ref != *a.pin)
      throw Error(fmt::format("--pin {} 与 source 中的 @{} 不一致：锁定的 ref 必须就是安装的 ref", *a.pin, *src.ref));
    explicit_ref = a.pin;
  }
  const auto& client = ctx.client();
  const std::string ref = skills::resolve_skill_ref(client, repo_path, explicit_ref);
  ctx.out().print("🔖 ref:    {}\n", ctx.out().shown_line(ref));

  auto dirs = skills::list_skill_dirs(client, repo_path, ref);
  if (dirs.empty()) throw Error("仓库 'skills/' 目录下没有任何 skill 子目录");
  std::vector<std::string> selected;
  if (a.skills.empty()) {
    selected = dirs;
  } else {
    std::map<std::string, const std::string*> by_name;
    for (const auto& d : dirs) by_name.try_emplace(skills::skill_name_of_dir(d), &d);
    std::set<std::string> taken;
    for (const auto& name : a.skills) {
      auto it = by_name.find(name);
      if (it == by_name.end())
        throw Error(fmt::format("skill '{}' 在仓库 {} 的 skills/ 下不存在\n\n可选: {}", name, repo_path,
                                join_names(dirs, [](const std::string& d) { return skills::skill_name_of_dir(d); })));
      // A name given twice is one skill: installed once.
      if (taken.insert(name).second) selected.push_back(*it->second);
    }
  }
  // Folder names come from the server: one line on a terminal.
  ctx.out().print(
      "🎯 targets: {} skill(s) - {}\n", selected.size(),
      ctx.out().shown_line(join_names(selected, [](const std::string& d) { return skills::skill_name_of_dir(d); })));

  const auto base = skills::resolve_install_base(scope_of(a.scope, a.dir));
  const auto agents = skills::select_skill_agents(a.agent);
  ctx.out().print("🤖 agents: {} ({})\n", agents.size(),
                  join_names(agents, [](const skills::AgentSpec* x) { return std::string(x->id); }));
  ctx.out().print("📂 base:   {}\n\n", base.string());

  // Read once here; the entries are compared with a fresh read under the
  // lock before anything is replaced, and written once at the end.
  const auto lock_path = skills::lockfile_path();
  const auto lock = skills::read_lockfile(lock_path);
  const std::string now = skills::lock_timestamp_now();
  // Every recorded name is refused before the first download.
  if (!a.force)
    for (const auto& dir : selected)
      if (const std::string name = skills::skill_name_of_dir(dir); lock.skills.contains(name))
        throw Error(
            fmt::format("skill '{}' 已安装（lockfile 已有记录）\n\n提示：用 --force 覆盖（删旧 + 装新）", name));

  skills::check_lockfile_writable(lock_path);
  const skills::MadeFolderGuard agents_folder(base / ".agents");
  // Fetched and staged without the lock (a download may take long); the
  // files of each wait on disk, not in memory.
  std::vector<skills::PendingSkill> pending;
  pending.reserve(selected.size());
  std::string last_header;
  // A skill that fails ends the command, but those staged before it are
  // still put in place and recorded, as they would have been one by one.
  std::exception_ptr failure;
  try {
    for (const auto& dir : selected) {
      const std::string name = skills::skill_name_of_dir(dir);
      ctx.out().print("── {} ──\n", ctx.out().shown_line(name));
      last_header = name;
      auto found = skills::discover_skill_files(client, repo_path, dir, ref);
      if (found.empty()) throw Error(fmt::format("skill '{}' 目录下没有发现任何文件", name));
      if (std::none_of(found.begin(), found.end(), [](const auto& f) { return f.rel_path == "SKILL.md"; }))
        throw Error(fmt::format("skill '{}' 缺 SKILL.md（agentskills.io spec 必须有）\n\n提示：实际发现的文件：{}",
                                name,
                                join_names(found, [](const skills::DiscoveredSkillFile& f) { return f.rel_path; })));
      ctx.out().print("  [discover] {} files\n", found.size());
      auto files = skills::download_skill_files(client, repo_path, ref, found);
      std::size_t bytes = 0;
      for (const auto& f : files) bytes += f.content.size();
      ctx.out().print("  [download] {} bytes\n", bytes);
      for (auto& f : files)
        if (f.path == "SKILL.md") stamp_skill_md(f, host, repo_path, ref, dir, a.pin);

      skills::PendingSkill p;
      p.name = name;
      if (auto it = lock.skills.find(name); it != lock.skills.end()) p.read = it->second;
      // A canonical folder here is this program's when it holds this very skill.
      p.policy = {.force = a.force, .copied_by_us = {}, .origin = {.repo = repo_path, .skill_path = dir + "/SKILL.md"}};
      p.staged = skills::stage_install_files(files, base, name, agents, p.policy);

      skills::QuarnSkillEntry& e = p.entry;
      e.source = repo_path;
      e.sourceType = "quarn";
      e.sourceUrl = fmt::format("https://{}/{}/{}/{}.git", host, src.owner, src.group, src.repo);
      e.host = host;
      e.ref = ref;
      e.skillRoot = dir;
      e.skillPath = dir + "/SKILL.md";
      e.skillFileSha = skill_md_sha(files);
      e.files = file_entries(files);
      e.installedAt = now;
      e.updatedAt = now;
      for (const auto* ag : agents) e.installedAgents.emplace_back(ag->id);
      e.installMode = a.copy ? "copy" : "symlink";
      e.pinnedRef = a.pin;
      p.files = files.size();
      pending.push_back(std::move(p));
    }
  } catch (...) {
    failure = std::current_exception();
  }

  const skills::PlacedCount placed =
      place_and_report(ctx, lock_path, base, pending, agents, a.copy, last_header, [&](const skills::PendingSkill& p) {
        ctx.out().print("  [install]  {} → {} agent dirs\n",
                        ctx.out().shown_line(skills::canonical_skill_dir(base, p.name).string()), agents.size());
        ctx.out().print("  ✓ installed\n");
      });
  if (failure) std::rethrow_exception(failure);
  ctx.out().print("\n🎉 installed {} skill(s) / {} files total to {} agent(s)\n", placed.done, placed.files,
                  agents.size());
  // A skill asked for and passed over is not installed.
  fail_if_passed_over(placed, "安装");
}

}  // namespace

Command install_command() {
  return Cmd<InstallArgs>("install", run)
      .about_("从 QUARN 仓库安装一个或多个 skill")
      .arg(&InstallArgs::repo, pos("repo", "REPO", kRepoHelp).required_())
      .arg(&InstallArgs::skills,
           skills_arg("指定要装的 skill name（多个空格分隔；不指定则装仓库 skills/ 下所有 skill）"))
      .arg(&InstallArgs::scope, scope_arg(kScopeHelp))
      .arg(&InstallArgs::dir, dir_arg("自定义目标根目录（覆盖 --scope）"))
      .arg(&InstallArgs::agent, agent_arg())
      .arg(&InstallArgs::all_agents, all_agents_arg())
      .arg(&InstallArgs::pin, opt("pin", "REF", "锁定到指定 ref（update --all 会跳过此 skill）"))
      .arg(&InstallArgs::copy, flag("copy", kCopyHelp))
      .arg(&InstallArgs::force, flag("force", "已存在时覆盖（删旧 + 装新）"));
}

}  // namespace quarn::cli::skill
