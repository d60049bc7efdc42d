// Installing a skill: planned and refused whole before anything changes,
// staged, swapped into its canonical folder in one step, then linked or copied
// into each agent's folder; and removing what an install placed.
#include "skills/installer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "skills/installer_internal.h"
#include "util/error.h"
#include "util/folder_swap.h"
#include "util/log.h"
#include "util/paths.h"
#include "util/run_folder.h"

namespace quarn::skills {
namespace {

namespace fs = std::filesystem;
using namespace detail;
using util::is_real_dir;
using util::lexists;

// The staged files take the canonical folder's place in one step: the old
// folder is never missing meanwhile, and leaves with the step. Where the file
// system cannot swap the two, the old folder waits in the step's folder while
// the new one moves in: a failure puts it back, and a run killed in between
// leaves it for the next run to put back. The step is used up either way.
void move_staged_in(const fs::path& step, const fs::path& canonical, StagingRun& run) {
  const std::string name = canonical.filename().string();
  const fs::path fresh = step / "new" / name;
  {
    std::error_code ec;
    fs::create_directories(canonical.parent_path(), ec);
    if (ec) {
      drop_step(step);
      throw Error(fmt::format("创建 skill 目录失败：{}", canonical.string()), {ec.message()});
    }
  }
  const fs::path old = step / "old" / name;
  {
    std::error_code ec;
    fs::create_directory(old.parent_path(), ec);
    if (ec && lexists(canonical)) {
      drop_step(step);
      throw clean_failed(canonical, ec);
    }
  }
  const util::SwapResult swap = util::swap_folder(fresh, canonical, old, util::SwapMode::Replace, install_moves());
  if (!swap) {
    if (swap.stage == util::SwapStage::Aside) {
      drop_step(step);
      throw clean_failed(canonical, swap.error);
    }
    if (swap.old_back) {
      drop_step(step);
    } else {
      // The old copy is not lost: it stays, and the run's folder with it,
      // for the next run to put back.
      drop_step(step / "new");
      run.holds_old_copy = true;
      log::warn(kLog, "旧 skill 目录未能放回 {}，保留在 {}", canonical.string(), old.string());
    }
    throw move_in_failed(fresh, canonical, swap.error);
  }
  try {
    clean_dir(step);
  } catch (const Error& e) {
    // The new files are in place; only the old copy stays, out of every
    // skills folder, for a later run to remove.
    log::warn(kLog, "{}", e.message());
  }
}

// An agent's folder: a link to the canonical folder, or a copy of it made in
// full in this run's staging folder and swapped in, so that neither the agent
// nor another tool reads a half-made copy. Before a link, a real folder there
// goes aside in one move (its removal in place could be cut half-way) and
// comes back when the link cannot be made.
void place_agent_folder(const fs::path& canonical, const fs::path& link_target, const fs::path& dir, bool copy,
                        const fs::path& base) {
  std::error_code ec;
  fs::create_directories(dir.parent_path(), ec);
  if (ec) throw Error(fmt::format("创建父目录失败：{}", dir.parent_path().string()), {ec.message()});
  const std::shared_ptr<StagingRun> run = staging_run(base);
  const fs::path step = new_step(*run);
  const fs::path fresh = step / "copy" / dir.filename();
  const fs::path aside = step / "drop" / dir.filename();
  auto stage_copy = [&](std::string_view what) {
    try {
      copy_dir_recursive(canonical, fresh);
    } catch (const Error& e) {
      throw Error::wrap(fmt::format(fmt::runtime(what), canonical.string(), dir.string()), e);
    }
  };
  // The copy takes the agent folder's place, whatever is there.
  auto swap_in = [&] {
    std::error_code made;
    fs::create_directory(step / "aside", made);
    const util::SwapResult swap =
        util::swap_folder(fresh, dir, step / "aside" / dir.filename(), util::SwapMode::Replace, install_moves());
    if (swap) return;
    if (swap.stage == util::SwapStage::Aside)
      throw Error(fmt::format("清理已存在的 agent 目录失败：{}", dir.string()), {swap.error.message()});
    if (!swap.old_back) log::warn(kLog, "旧 agent 目录未能放回 {}", dir.string());
    throw move_in_failed(fresh, dir, swap.error);
  };
  bool moved_aside = false;
  auto put_back = [&] {
    if (moved_aside && !lexists(dir) && util::move_folder(util::FolderMove::NoReplace, aside, dir, install_moves()))
      log::warn(kLog, "旧 agent 目录未能放回 {}", dir.string());
  };
  try {
    if (copy) {
      stage_copy("copy {} → {}");
      swap_in();
      drop_step(step);
      return;
    }
    if (is_real_dir(dir)) {
      fs::create_directory(aside.parent_path(), ec);
      if (!ec) ec = util::move_folder(util::FolderMove::NoReplace, dir, aside, install_moves());
      if (ec) throw Error(fmt::format("清理已存在的 agent 目录失败：{}", dir.string()), {ec.message()});
      moved_aside = true;
    } else if (lexists(dir)) {
      fs::remove(dir, ec);
      if (ec) throw Error(fmt::format("清理已存在的 agent 文件/symlink 失败：{}", dir.string()), {ec.message()});
    }
    fs::create_directory_symlink(link_target, dir, ec);
    if (!ec && !leads_to(dir, canonical)) {
      std::error_code ignored;
      fs::remove(dir, ignored);
      throw Error(fmt::format("symlink {} → {} 无法解析到 skill 目录 {}", dir.string(), link_target.string(),
                              canonical.string()));
    }
    if (!ec) {
      drop_step(step);
      return;
    }
    log::warn(kLog, "symlink {} → {} 失败 ({})，fallback copy", dir.string(), canonical.string(), ec.message());
    stage_copy("symlink fallback copy 也失败：{} → {}");
    swap_in();
  } catch (...) {
    put_back();
    drop_step(step);
    throw;
  }
  drop_step(step);
}

struct InstallPlan {
  fs::path canonical;
  std::vector<fs::path> places;  // each file's, below the canonical folder
  std::vector<AgentPlace> agents;
};

InstallPlan plan_install(const std::vector<FetchedSkillFile>& files, const fs::path& base, std::string_view name,
                         const std::vector<const AgentSpec*>& agents, const AgentFolderPolicy& policy) {
  if (files.empty()) throw Error("install_files: 空文件列表（discover 阶段应该已经报错，不应到这里）");
  refuse_plain_name(name);
  InstallPlan plan;
  plan.canonical = canonical_skill_dir(base, name);
  // Two listed paths that name one place would leave one file where the lock
  // file records two.
  std::map<fs::path, const std::string*> seen;
  for (const auto& f : files) {
    plan.places.push_back(file_place(f.path));
    auto [it, fresh] = seen.emplace(plan.places.back(), &f.path);
    if (!fresh) throw Error(fmt::format("skill 文件路径 '{}' 与 '{}' 指向同一个文件，拒绝安装", f.path, *it->second));
  }
  plan.agents = check_install(base, plan.canonical, agents, policy);
  // The staging folder is this program's own: a link there could carry the
  // new copy (and what a later run clears) anywhere.
  util::refuse_foreign_area(staging_area(base));
  return plan;
}

}  // namespace

void check_install_files(const std::vector<FetchedSkillFile>& files, const fs::path& base, std::string_view name,
                         const std::vector<const AgentSpec*>& agents, const AgentFolderPolicy& policy) {
  (void)plan_install(files, base, name, agents, policy);
}

StagedSkill::StagedSkill(StagedSkill&& o) noexcept
    : base_(std::move(o.base_)),
      run_(std::move(o.run_)),
      step_(std::exchange(o.step_, {})),
      name_(std::move(o.name_)) {}

StagedSkill& StagedSkill::operator=(StagedSkill&& o) noexcept {
  if (this != &o) {
    drop();
    base_ = std::move(o.base_);
    run_ = std::move(o.run_);
    step_ = std::exchange(o.step_, {});
    name_ = std::move(o.name_);
  }
  return *this;
}

StagedSkill::~StagedSkill() { drop(); }

void StagedSkill::drop() noexcept {
  if (!step_.empty()) drop_step(std::exchange(step_, {}));
  run_.reset();  // the last step of the run takes its folder along
}

StagedSkill stage_install_files(const std::vector<FetchedSkillFile>& files, const fs::path& base, std::string_view name,
                                const std::vector<const AgentSpec*>& agents, const AgentFolderPolicy& policy) {
  const auto [canonical, places, agent_places] = plan_install(files, base, name, agents, policy);
  StagedSkill out;
  out.base_ = base;
  out.name_ = std::string(name);
  out.run_ = staging_run(base);
  out.step_ = stage_files(files, places, canonical, *out.run_);
  return out;
}

std::vector<InstallTarget> install_staged(StagedSkill& staged, const std::vector<const AgentSpec*>& agents, bool copy,
                                          const AgentFolderPolicy& policy) {
  if (!staged) throw Error("install_staged: 没有暂存的 skill");
  const fs::path base = staged.base_;
  const fs::path canonical = canonical_skill_dir(base, staged.name_);
  // The folders may have changed since the files were staged: every refusal
  // is made again, before anything moves.
  const auto agent_places = check_install(base, canonical, agents, policy);
  const std::shared_ptr<StagingRun> run = std::move(staged.run_);
  move_staged_in(std::exchange(staged.step_, {}), canonical, *run);

  // A relative base would make relative link texts, read from the link's own
  // folder: the links lead to the absolute path instead.
  const fs::path link_target = canonical.is_absolute() ? canonical : fs::absolute(canonical);
  std::vector<InstallTarget> out;
  for (const auto& [a, dir, shared] : agent_places) {
    if (shared) {
      out.push_back({dir, a, true});
      continue;
    }
    place_agent_folder(canonical, link_target, dir, copy, base);
    out.push_back({dir, a, false});
  }
  return out;
}

std::vector<InstallTarget> install_files(const std::vector<FetchedSkillFile>& files, const fs::path& base,
                                         std::string_view name, const std::vector<const AgentSpec*>& agents, bool copy,
                                         const AgentFolderPolicy& policy) {
  recover_staging(base);
  StagedSkill staged = stage_install_files(files, base, name, agents, policy);
  return install_staged(staged, agents, copy, policy);
}

void copy_dir_recursive(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) throw Error(fmt::format("copy: 创建目标目录失败：{}", to.string()), {ec.message()});
  fs::directory_iterator it(from, ec);
  if (ec) throw Error(fmt::format("copy: 读源目录失败：{}", from.string()), {ec.message()});
  for (const auto& entry : it) {
    auto st = entry.symlink_status(ec);
    if (ec) throw Error(ec.message());
    const fs::path dest = to / entry.path().filename();
    if (fs::is_directory(st)) {
      copy_dir_recursive(entry.path(), dest);
    } else if (fs::is_regular_file(st)) {
      fs::copy_file(entry.path(), dest, fs::copy_options::overwrite_existing, ec);
      if (ec) throw Error(fmt::format("copy 文件失败：{} → {}", entry.path().string(), dest.string()), {ec.message()});
    }
  }
}

namespace {

struct MovedAside {
  std::shared_ptr<StagingRun> run;
  fs::path step;
};

// The folder, moved in one step into a step folder of this run's work
// folder, or none when it cannot be (no base, a staging folder that is not
// this program's, another file system): it is then deleted where it stands.
std::optional<MovedAside> move_aside_for_removal(const fs::path& dir, const fs::path& base) {
  if (base.empty()) return std::nullopt;
  MovedAside out;
  try {
    out.run = staging_run(base);  // refuses a staging folder that is a link or a file
    out.step = new_step(*out.run);
  } catch (const Error&) {
    return std::nullopt;
  }
  std::error_code ec;
  fs::create_directory(out.step / "drop", ec);
  if (!ec) ec = util::move_folder(util::FolderMove::NoReplace, dir, out.step / "drop" / dir.filename(), single_move());
  if (!ec) return out;
  drop_step(out.step);
  return std::nullopt;
}

}  // namespace

RemoveOutcome remove_installed_path(const fs::path& path, const fs::path& base) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {RemoveOutcome::Missing, ""};
    return {RemoveOutcome::Failed, fmt::format("stat 失败：{}: {}", path.string(), std::strerror(errno))};
  }
  std::error_code ec;
  // A folder deleted where it stands and cut short would stay there partial
  // (its SKILL.md perhaps gone first, so no longer known as this program's);
  // moved aside, it leaves at once, and what a killed run leaves there the
  // next run clears.
  if (S_ISDIR(st.st_mode)) {
    if (auto aside = move_aside_for_removal(path, base)) {
      fs::remove_all(aside->step, ec);
      if (ec) log::warn(kLog, "清理 {} 失败：{}", aside->step.string(), ec.message());
      return {RemoveOutcome::Deleted, ""};
    }
    fs::remove_all(path, ec);
  } else {
    fs::remove(path, ec);  // a link goes as a link, never its target
  }
  if (!ec) return {RemoveOutcome::Deleted, ""};
  if (ec == std::errc::no_such_file_or_directory) return {RemoveOutcome::Missing, ""};
  return {RemoveOutcome::Failed, fmt::format("删除失败：{}: {}", path.string(), ec.message())};
}

}  // namespace quarn::skills
