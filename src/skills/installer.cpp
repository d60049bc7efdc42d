#include "skills/installer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "skills/frontmatter.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/log.h"
#include "util/run_folder.h"

namespace quarn::skills {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kLog = "quarn_skills::installer";
constexpr std::array<int, 5> kRetryWaitsMs = {50, 100, 250, 500, 1000};
constexpr int kAttempts = 6;

using util::is_real_dir;
using util::lexists;

std::function<void(std::chrono::milliseconds)>& sleeper() {
  static std::function<void(std::chrono::milliseconds)> s = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };
  return s;
}

std::error_code plain_rename(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec;
}

std::function<std::error_code(const fs::path&, const fs::path&)>& renamer() {
  static std::function<std::error_code(const fs::path&, const fs::path&)> r = plain_rename;
  return r;
}

std::string kind_text(const std::error_code& ec) {
  switch (static_cast<std::errc>(ec.value())) {
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted: return "PermissionDenied";
    case std::errc::no_such_file_or_directory: return "NotFound";
    case std::errc::file_exists: return "AlreadyExists";
    case std::errc::directory_not_empty: return "DirectoryNotEmpty";
    case std::errc::device_or_resource_busy: return "ResourceBusy";
    case std::errc::not_a_directory: return "NotADirectory";
    case std::errc::is_a_directory: return "IsADirectory";
    case std::errc::read_only_file_system: return "ReadOnlyFilesystem";
    default: return "Other";
  }
}

std::string error_with_kind(const std::error_code& ec) {
  return fmt::format("{} (kind={})", ec.message(), kind_text(ec));
}

// The error of a folder that could not be moved into its place.
Error move_in_failed(const fs::path& from, const fs::path& to, const std::error_code& ec) {
  return Error(
      fmt::format("原子重命名失败（已重试 {} 次）：{} → {}\n  最后错误：{}\n  提示：可能是 AV 扫描器持有 "
                  "handle，关闭后重试",
                  kAttempts, from.string(), to.string(), error_with_kind(ec)));
}

// `p` with links resolved as far as it exists, the rest appended.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::absolute(p) : r;
}

bool is_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// A folder the install writes into must stay below the base once links are
// followed: a linked parent must not carry the skill somewhere else.
void ensure_inside_base(const fs::path& base, const fs::path& target) {
  if (!is_within(resolved(target), resolved(base)))
    throw Error(
        fmt::format("拒绝写入 {}：其上级目录是指向安装根目录 {} 之外的符号链接", target.string(), base.string()));
}

// Removes a folder tree; a missing folder counts as removed.
void clean_dir(const fs::path& dir) {
  std::error_code last;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) sleeper()(std::chrono::milliseconds(kRetryWaitsMs[attempt - 2]));
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!ec || ec == std::errc::no_such_file_or_directory) return;
    last = ec;
    log::debug(kLog, "clean_dir attempt {} failed for {}: {} (kind={})", attempt, dir.string(), ec.message(),
               kind_text(ec));
  }
  throw Error(
      fmt::format("清理旧 skill 目录失败（已重试 {} 次）：{}\n  最后错误：{}\n  提示：可能是 AV 扫描器 / 编辑器 / "
                  "文件浏览器持有 handle，关闭后重试",
                  kAttempts, dir.string(), last ? error_with_kind(last) : "unknown"));
}

bool same_path(const fs::path& a, const fs::path& b) {
  if (a == b) return true;
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Whether the agent folder is a link this program made (to the canonical folder).
bool is_our_link(const fs::path& agent_dir, const fs::path& canonical) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(agent_dir, ec))) return false;
  fs::path target = fs::read_symlink(agent_dir, ec);
  if (ec) return false;
  if (same_path(target, canonical)) return true;
  return resolved(target.is_absolute() ? target : agent_dir.parent_path() / target) == resolved(canonical);
}

void refuse_plain_name(std::string_view name) {
  if (!is_plain_skill_name(name))
    throw Error(fmt::format("skill_name '{}' 含路径分隔符或为空，拒绝安装防路径穿越", name));
}

// The file's place below the skill folder, as a relative path; "." / ".."
// segments and absolute paths from the platform are refused.
fs::path file_place(const std::string& rel) {
  if (rel.starts_with('/') || rel.find('\\') != std::string::npos || rel.find('\0') != std::string::npos)
    throw Error(fmt::format("skill 文件路径 '{}' 不是相对路径，拒绝安装防路径穿越", rel));
  fs::path out;
  std::size_t start = 0;
  while (start <= rel.size()) {
    auto slash = rel.find('/', start);
    std::string seg = rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg == "." || seg == "..")
      throw Error(fmt::format("skill 文件路径 '{}' 含 '.' 或 '..' 段，拒绝安装防路径穿越", rel));
    if (!seg.empty()) out /= seg;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (out.empty()) throw Error(fmt::format("skill 文件路径 '{}' 为空", rel));
  return out;
}

// A folder that create_directories will have to make: the nearest part of it
// that exists must be a folder (after links), or the creation would fail
// half-way; `message` names `shown`.
void ensure_creatable(const fs::path& dir, std::string_view message, const fs::path& shown) {
  for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
    struct stat st;
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode))
        throw Error(fmt::format(fmt::runtime(message), shown.string()),
                    {std::make_error_code(std::errc::not_a_directory).message()});
      return;
    }
    if (p == p.parent_path()) return;
  }
}

// Renames under the retry schedule; the last error, or none on success.
std::error_code rename_with_retries(const fs::path& from, const fs::path& to) {
  std::error_code last;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) sleeper()(std::chrono::milliseconds(kRetryWaitsMs[attempt - 2]));
    std::error_code ec = renamer()(from, to);
    if (!ec) return {};
    last = ec;
    log::debug(kLog, "rename attempt {} failed for {} → {}: {} (kind={})", attempt, from.string(), to.string(),
               ec.message(), kind_text(ec));
  }
  return last;
}

// Whether `link` leads to the folder `dir` (the same file once followed).
bool leads_to(const fs::path& link, const fs::path& dir) {
  struct stat a, b;
  return ::stat(link.c_str(), &a) == 0 && ::stat(dir.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool carries_stamp(const fs::path& dir, const SkillOrigin& origin);

struct AgentPlace {
  const AgentSpec* agent;
  fs::path dir;
  bool shared;
};

// Everything that can refuse the install, checked before anything changes:
// the name, the files' places, folders that links would carry out of the
// base, and canonical and agent folders that are not this program's.
std::vector<AgentPlace> check_install(const fs::path& base, const fs::path& canonical,
                                      const std::vector<const AgentSpec*>& agents, const AgentFolderPolicy& policy) {
  ensure_inside_base(base, canonical);
  ensure_creatable(canonical.parent_path(), "创建 skill 目录失败：{}", canonical);
  // The lock file records no base, so a canonical folder of this name may be
  // the user's own or another skill's: only this skill's is replaced unasked.
  if (!policy.force && canonical_folder_owner(canonical, policy.origin) == FolderOwner::Foreign)
    throw Error(fmt::format("skill 目录已存在且不是 quarnctl 创建的：{}\n\n提示：确认可以覆盖后{}", canonical.string(),
                            policy.take_over_hint));
  std::vector<AgentPlace> out;
  for (const AgentSpec* a : agents) {
    fs::path dir = agent_skill_dir(base, *a, canonical.filename().string());
    if (is_canonical_place(dir, canonical)) {
      out.push_back({a, dir, true});
      continue;
    }
    ensure_inside_base(base, dir.parent_path());
    ensure_creatable(dir.parent_path(), "创建父目录失败：{}", dir.parent_path());
    out.push_back({a, dir, false});
    // Agent folders that hold something this program did not make are left
    // alone unless --force says otherwise.
    if (!lexists(dir) || policy.force || is_our_link(dir, canonical)) continue;
    std::error_code ec;
    bool real_dir = !fs::is_symlink(fs::symlink_status(dir, ec)) && fs::is_directory(dir, ec);
    // The entry says this program copied the agent's folder, but the entry
    // records no base: the folder here is that copy only with its stamp.
    bool copied = std::find(policy.copied_by_us.begin(), policy.copied_by_us.end(), a->id) != policy.copied_by_us.end();
    if (real_dir && copied && carries_stamp(dir, policy.origin)) continue;
    throw Error(fmt::format("agent 目录已存在且不是 quarnctl 创建的：{}\n\n提示：确认可以覆盖后{}", dir.string(),
                            policy.take_over_hint));
  }
  return out;
}

}  // namespace

// This process's work folder below one base's staging folder, shared by all
// that is staged or moved aside there at once: a run folder holds an open
// descriptor for its lock, and a run may stage hundreds of skills. Each
// skill, agent copy and removal has a numbered step folder of its own in it.
// The folder goes with its last step; it stays, for a later run to put back,
// when it holds an old copy that could not go back.
struct StagingRun {
  util::RunFolder folder;
  std::atomic<unsigned> steps{0};
  std::atomic<bool> holds_old_copy{false};
  ~StagingRun() {
    if (!holds_old_copy) return;  // the folder's own destructor removes it
    log::warn(kLog, "保留 {}：其中有未能放回的旧 skill 目录，由下次运行放回", folder.path().string());
    folder.keep();
  }
};

namespace {

util::WorkArea staging_area(const fs::path& base) { return {staging_root(base), "", true}; }

std::shared_ptr<StagingRun> staging_run(const fs::path& base) {
  static std::mutex mu;
  static std::map<fs::path, std::weak_ptr<StagingRun>> runs;
  std::error_code ec;
  const fs::path root = fs::absolute(staging_root(base), ec).lexically_normal();
  const std::lock_guard lock(mu);
  std::erase_if(runs, [](const auto& r) { return r.second.expired(); });
  if (auto live = runs[root].lock()) return live;
  // The staging folder's own parent is the base's `.agents`, which a first
  // install makes (the run folder makes only the staging folder itself).
  fs::create_directories(staging_root(base).parent_path(), ec);
  auto run = std::make_shared<StagingRun>();
  run->folder = util::RunFolder(staging_area(base));
  runs[root] = run;
  return run;
}

// A fresh step folder in the run's work folder.
fs::path new_step(StagingRun& run) {
  fs::path dir = run.folder.path() / std::to_string(run.steps++);
  if (::mkdir(dir.c_str(), 0700) != 0)
    throw Error(fmt::format("创建暂存目录失败：{}", dir.string()), {std::strerror(errno)});
  return dir;
}

void drop_step(const fs::path& step) noexcept {
  std::error_code ignored;
  fs::remove_all(step, ignored);
}

// The files, written in full into a step folder of this run's work folder
// (outside every skills folder, so no tool reads a half-written copy; on the
// base's file system, so the moves stay renames). On a failure (a full disk,
// a file-size limit) nothing of it stays.
fs::path stage_files(const std::vector<FetchedSkillFile>& files, const std::vector<fs::path>& places,
                     const fs::path& canonical, StagingRun& run) {
  const fs::path step = new_step(run);
  const fs::path fresh = step / "new" / canonical.filename();
  try {
    std::error_code ec;
    fs::create_directories(fresh, ec);
    if (ec) throw Error(fmt::format("创建 skill 目录失败：{}", canonical.string()), {ec.message()});
    for (std::size_t i = 0; i < files.size(); ++i) {
      const fs::path target = fresh / places[i];
      fs::create_directories(target.parent_path(), ec);
      if (ec)
        throw Error(fmt::format("创建子目录失败：{}", (canonical / places[i]).parent_path().string()), {ec.message()});
      util::write_new_file(target, files[i].content);
    }
  } catch (...) {
    drop_step(step);
    throw;
  }
  return step;
}

// The staged files take the canonical folder's place. The old folder waits
// in the step's folder until then: a failure on the way puts it back, and a
// run killed on the way leaves it for the next run to put back. The step is
// used up either way.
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

  fs::path old;
  if (lexists(canonical)) {
    old = step / "old" / name;
    std::error_code ec;
    fs::create_directory(old.parent_path(), ec);
    if (!ec) ec = rename_with_retries(canonical, old);
    if (ec) {
      drop_step(step);
      throw Error(
          fmt::format("清理旧 skill 目录失败（已重试 {} 次）：{}\n  最后错误：{}\n  提示：可能是 AV 扫描器 / 编辑器 / "
                      "文件浏览器持有 handle，关闭后重试",
                      kAttempts, canonical.string(), error_with_kind(ec)));
    }
  }
  if (auto ec = rename_with_retries(fresh, canonical)) {
    if (old.empty() || !rename_with_retries(old, canonical)) {
      drop_step(step);
    } else {
      // The old copy is not lost: it stays, and the run's folder with it,
      // for the next run to put back.
      drop_step(step / "new");
      run.holds_old_copy = true;
      log::warn(kLog, "旧 skill 目录未能放回 {}，保留在 {}", canonical.string(), old.string());
    }
    throw move_in_failed(fresh, canonical, ec);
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
// full in this run's staging folder and moved in, so that neither the agent
// nor another tool reads a half-made copy. A real folder there goes aside in
// one move first (its removal in place could be cut half-way) and comes back
// when the new one cannot take its place.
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
  bool moved_aside = false;
  auto put_back = [&] {
    if (moved_aside && !lexists(dir) && rename_with_retries(aside, dir))
      log::warn(kLog, "旧 agent 目录未能放回 {}", dir.string());
  };
  try {
    if (copy) stage_copy("copy {} → {}");
    if (is_real_dir(dir)) {
      fs::create_directory(aside.parent_path(), ec);
      if (!ec) ec = rename_with_retries(dir, aside);
      if (ec) throw Error(fmt::format("清理已存在的 agent 目录失败：{}", dir.string()), {ec.message()});
      moved_aside = true;
    } else if (lexists(dir)) {
      fs::remove(dir, ec);
      if (ec) throw Error(fmt::format("清理已存在的 agent 文件/symlink 失败：{}", dir.string()), {ec.message()});
    }
    if (!copy) {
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
    }
    if (auto moved = rename_with_retries(fresh, dir)) throw move_in_failed(fresh, dir, moved);
  } catch (...) {
    put_back();
    drop_step(step);
    throw;
  }
  drop_step(step);
}

}  // namespace

void set_install_retry_sleeper(std::function<void(std::chrono::milliseconds)> s) { sleeper() = std::move(s); }

void set_install_renamer(std::function<std::error_code(const fs::path&, const fs::path&)> r) {
  renamer() = r ? std::move(r) : plain_rename;
}

fs::path resolve_install_base(const InstallScope& scope) {
  switch (scope.kind) {
    case InstallScope::Dir: return scope.dir;
    case InstallScope::User: {
      auto home = util::home_dir();
      if (!home) throw Error("无法解析用户 home 目录（HOME 环境变量未设？）");
      return *home;
    }
    case InstallScope::Project: break;
  }
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) throw Error("无法获取当前工作目录", {ec.message()});
  for (fs::path dir = cwd;; dir = dir.parent_path()) {
    if (lexists(dir / ".git")) return dir;
    if (dir == dir.parent_path() || dir.empty()) break;
  }
  return cwd;
}

fs::path canonical_skill_dir(const fs::path& base, std::string_view name) {
  return base / ".agents" / "skills" / std::string(name);
}

fs::path agent_skill_dir(const fs::path& base, const AgentSpec& agent, std::string_view name) {
  return base / std::string(agent.project_skills_dir) / std::string(name);
}

bool is_canonical_place(const fs::path& agent_dir, const fs::path& canonical) {
  if (same_path(agent_dir, canonical)) return true;
  return agent_dir.filename() == canonical.filename() &&
         resolved(agent_dir.parent_path()) == resolved(canonical.parent_path());
}

bool parent_leaves_base(const fs::path& base, const fs::path& dir) {
  return !is_within(resolved(dir.parent_path()), resolved(base));
}

fs::path staging_root(const fs::path& base) { return base / ".agents" / ".quarnctl-staging"; }

namespace {

// Whether a name in a run's folder is one of its step folders.
bool is_step_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What an ended run left. Killed between its two moves, it left a skill only
// in its old copy: that goes back; an old copy whose skill is in place is
// stale. The rest goes with the folder, unless an old copy could not go back.
// A folder holding anything but step folders is none this version made (a
// development build's): it stays as it is, neither read nor removed.
util::Settled settle_run(const fs::path& base, const fs::path& run) {
  std::vector<fs::path> olds;
  for (const fs::path& step : util::dir_entries(run)) {
    if (!is_step_name(step.filename().native())) return util::Settled::Keep;
    olds.push_back(step / "old");
  }
  bool kept = false;
  for (const fs::path& dir : olds) {
    if (!is_real_dir(dir.parent_path()) || !is_real_dir(dir)) continue;  // a link leads nowhere of ours
    for (const fs::path& old : util::dir_entries(dir)) {
      const std::string name = old.filename().string();
      const fs::path canonical = canonical_skill_dir(base, name);
      if (!is_plain_skill_name(name) || !is_real_dir(old) || lexists(canonical)) continue;
      std::error_code ec;
      if (parent_leaves_base(base, canonical)) ec = std::make_error_code(std::errc::operation_not_permitted);
      if (!ec) fs::create_directories(canonical.parent_path(), ec);
      if (!ec) ec = rename_with_retries(old, canonical);
      if (ec) {
        log::warn(kLog, "无法把中断的安装留下的旧 skill 目录 {} 放回 {}：{}；保留，由下次运行放回", old.string(),
                  canonical.string(), ec.message());
        kept = true;
      } else {
        log::info(kLog, "已把中断的安装留下的旧 skill 目录放回 {}", canonical.string());
      }
    }
  }
  return kept ? util::Settled::Keep : util::Settled::Clear;
}

}  // namespace

void recover_staging(const fs::path& base) {
  util::settle_ended_runs(staging_area(base), [&](const fs::path& run) { return settle_run(base, run); });
}

bool is_plain_skill_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

namespace {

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

const YamlNode* value_of(const YamlNode& map, std::string_view key) {
  if (map.kind != YamlNode::Mapping) return nullptr;
  for (const auto& [k, v] : map.pairs)
    if (k.kind == YamlNode::String && k.scalar == key) return &v;
  return nullptr;
}

bool is_text(const YamlNode* n, std::string_view text) { return n && n->kind == YamlNode::String && n->scalar == text; }

// Whether the folder's SKILL.md (a regular file, not a link) carries the stamp.
bool carries_stamp(const fs::path& dir, const SkillOrigin& origin) {
  const fs::path md = dir / "SKILL.md";
  int fd = ::open(md.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  std::string text;
  struct stat st;
  // Well above what a stamped skill file may hold: a larger one is no install.
  constexpr std::size_t kMaxStamped = 2 * kMaxFileBytes;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= kMaxStamped;
  while (ok) {
    char buf[65536];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    text.append(buf, static_cast<std::size_t>(n));
    ok = text.size() <= kMaxStamped;
  }
  ::close(fd);
  if (!ok) return false;
  try {
    const Frontmatter fm = parse_frontmatter(text);
    const YamlNode* meta = value_of(fm.yaml, "metadata");
    return meta && is_text(value_of(*meta, "quarn-repo"), origin.repo) &&
           is_text(value_of(*meta, "quarn-path"), origin.skill_path);
  } catch (const std::exception&) {
    return false;
  }
}

enum class Kind { Missing, Link, Dir, Other, Unknown };

Kind kind_of(const fs::path& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? Kind::Missing : Kind::Unknown;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  return S_ISDIR(st.st_mode) ? Kind::Dir : Kind::Other;
}

}  // namespace

FolderOwner canonical_folder_owner(const fs::path& canonical, const SkillOrigin& origin) {
  switch (kind_of(canonical)) {
    case Kind::Missing: return FolderOwner::Missing;
    case Kind::Unknown: return FolderOwner::Ours;
    case Kind::Dir: return carries_stamp(canonical, origin) ? FolderOwner::Ours : FolderOwner::Foreign;
    default: return FolderOwner::Foreign;  // this program makes the canonical folder a real one
  }
}

FolderOwner agent_folder_owner(const fs::path& dir, const fs::path& canonical, FolderOwner canonical_owner,
                               const SkillOrigin& origin) {
  switch (kind_of(dir)) {
    case Kind::Missing: return FolderOwner::Missing;
    case Kind::Unknown: return FolderOwner::Ours;
    case Kind::Link:
      return canonical_owner != FolderOwner::Foreign && is_our_link(dir, canonical) ? FolderOwner::Ours
                                                                                    : FolderOwner::Foreign;
    case Kind::Dir: return carries_stamp(dir, origin) ? FolderOwner::Ours : FolderOwner::Foreign;
    case Kind::Other: return FolderOwner::Foreign;
  }
  return FolderOwner::Foreign;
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
  if (!ec) ec = renamer()(dir, out.step / "drop" / dir.filename());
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