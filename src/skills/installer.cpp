#include "skills/installer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <thread>

#include "util/error.h"
#include "util/fs.h"
#include "util/log.h"

namespace quarn::skills {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kLog = "quarn_skills::installer";
constexpr std::array<int, 5> kRetryWaitsMs = {50, 100, 250, 500, 1000};
constexpr int kAttempts = 6;

std::function<void(std::chrono::milliseconds)>& sleeper() {
  static std::function<void(std::chrono::milliseconds)> s = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };
  return s;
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

bool lexists(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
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

void write_new_file(const fs::path& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) throw Error(fmt::format("写临时文件失败：{}", path.string()), {std::strerror(errno)});
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      throw Error(fmt::format("写临时文件失败：{}", path.string()), {std::strerror(err)});
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) throw Error(fmt::format("写临时文件失败：{}", path.string()), {std::strerror(errno)});
}

void atomic_write(const fs::path& target, std::string_view data) {
  fs::path tmp = target;
  tmp += ".quarnctl-tmp";
  std::error_code ignored;
  fs::remove(tmp, ignored);
  write_new_file(tmp, data);
  fs::remove(target, ignored);
  std::error_code last;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) {
      sleeper()(std::chrono::milliseconds(kRetryWaitsMs[attempt - 2]));
      fs::remove(target, ignored);
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (!ec) return;
    last = ec;
    log::debug(kLog, "atomic_write rename attempt {} failed for {} → {}: {} (kind={})", attempt, tmp.string(),
               target.string(), ec.message(), kind_text(ec));
  }
  throw Error(
      fmt::format("原子重命名失败（已重试 {} 次）：{} → {}\n  最后错误：{}\n  提示：可能是 AV 扫描器持有 "
                  "handle，关闭后重试",
                  kAttempts, tmp.string(), target.string(), error_with_kind(last)));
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

// A name beside the canonical folder for this run's new or old copy of it:
// hidden, and unique to the process and the call.
fs::path side_name(const fs::path& canonical, std::string_view what) {
  static thread_local std::mt19937 gen{std::random_device{}()};
  return canonical.parent_path() / fmt::format(".{}.quarnctl-{}-{}-{:08x}", canonical.filename().string(), what,
                                               ::getpid(), static_cast<unsigned>(gen()));
}

// Renames under the retry schedule; the last error, or none on success.
std::error_code rename_with_retries(const fs::path& from, const fs::path& to) {
  std::error_code last;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) sleeper()(std::chrono::milliseconds(kRetryWaitsMs[attempt - 2]));
    std::error_code ec;
    fs::rename(from, to, ec);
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

struct AgentPlace {
  const AgentSpec* agent;
  fs::path dir;
  bool shared;
};

// Everything that can refuse the install, checked before anything changes:
// the name, the files' places, folders that links would carry out of the
// base, and agent folders that are not this program's.
std::vector<AgentPlace> check_install(const fs::path& base, const fs::path& canonical,
                                      const std::vector<const AgentSpec*>& agents, const AgentFolderPolicy& policy) {
  ensure_inside_base(base, canonical);
  ensure_creatable(canonical.parent_path(), "创建 skill 目录失败：{}", canonical);
  std::vector<AgentPlace> out;
  for (const AgentSpec* a : agents) {
    fs::path dir = agent_skill_dir(base, *a, canonical.filename().string());
    if (same_path(dir, canonical)) {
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
    bool copied = std::find(policy.copied_by_us.begin(), policy.copied_by_us.end(), a->id) != policy.copied_by_us.end();
    if (real_dir && copied) continue;
    throw Error(
        fmt::format("agent 目录已存在且不是 quarnctl 创建的：{}\n\n提示：确认可以覆盖后用 --force 重试", dir.string()));
  }
  return out;
}

// The files, written in full into a new folder beside the canonical one,
// which then takes the canonical folder's place: a failure on the way leaves
// the installed skill as it was.
void put_files_in_place(const std::vector<FetchedSkillFile>& files, const std::vector<fs::path>& places,
                        const fs::path& canonical) {
  {
    std::error_code ec;
    fs::create_directories(canonical.parent_path(), ec);
    if (ec) throw Error(fmt::format("创建 skill 目录失败：{}", canonical.string()), {ec.message()});
  }
  const fs::path staging = side_name(canonical, "new");
  auto drop_staging = [&] {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
  };
  {
    std::error_code ec;
    fs::create_directory(staging, ec);
    if (ec) throw Error(fmt::format("创建 skill 目录失败：{}", canonical.string()), {ec.message()});
  }
  try {
    for (std::size_t i = 0; i < files.size(); ++i) {
      const fs::path target = staging / places[i];
      std::error_code ec;
      fs::create_directories(target.parent_path(), ec);
      if (ec)
        throw Error(fmt::format("创建子目录失败：{}", (canonical / places[i]).parent_path().string()), {ec.message()});
      atomic_write(target, files[i].content);
    }
  } catch (...) {
    drop_staging();
    throw;
  }

  fs::path old;
  if (lexists(canonical)) {
    old = side_name(canonical, "old");
    if (auto ec = rename_with_retries(canonical, old)) {
      drop_staging();
      throw Error(
          fmt::format("清理旧 skill 目录失败（已重试 {} 次）：{}\n  最后错误：{}\n  提示：可能是 AV 扫描器 / 编辑器 / "
                      "文件浏览器持有 handle，关闭后重试",
                      kAttempts, canonical.string(), error_with_kind(ec)));
    }
  }
  if (auto ec = rename_with_retries(staging, canonical)) {
    std::error_code ignored;
    if (!old.empty()) fs::rename(old, canonical, ignored);
    drop_staging();
    throw Error(
        fmt::format("原子重命名失败（已重试 {} 次）：{} → {}\n  最后错误：{}\n  提示：可能是 AV 扫描器持有 "
                    "handle，关闭后重试",
                    kAttempts, staging.string(), canonical.string(), error_with_kind(ec)));
  }
  if (!old.empty()) {
    try {
      clean_dir(old);
    } catch (const Error& e) {
      // The new files are in place; only the hidden old copy stays behind.
      log::warn(kLog, "{}", e.message());
    }
  }
}

}  // namespace

void set_install_retry_sleeper(std::function<void(std::chrono::milliseconds)> s) { sleeper() = std::move(s); }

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
  for (const auto& f : files) plan.places.push_back(file_place(f.path));
  plan.agents = check_install(base, plan.canonical, agents, policy);
  return plan;
}

}  // namespace

void check_install_files(const std::vector<FetchedSkillFile>& files, const fs::path& base, std::string_view name,
                         const std::vector<const AgentSpec*>& agents, const AgentFolderPolicy& policy) {
  (void)plan_install(files, base, name, agents, policy);
}

std::vector<InstallTarget> install_files(const std::vector<FetchedSkillFile>& files, const fs::path& base,
                                         std::string_view name, const std::vector<const AgentSpec*>& agents, bool copy,
                                         const AgentFolderPolicy& policy) {
  const auto [canonical, places, agent_places] = plan_install(files, base, name, agents, policy);

  put_files_in_place(files, places, canonical);

  // A relative base would make relative link texts, read from the link's own
  // folder: the links lead to the absolute path instead.
  const fs::path link_target = canonical.is_absolute() ? canonical : fs::absolute(canonical);
  std::vector<InstallTarget> out;
  for (const auto& [a, dir, shared] : agent_places) {
    if (shared) {
      out.push_back({dir, a, true});
      continue;
    }
    std::error_code ec;
    if (lexists(dir)) {
      auto st = fs::symlink_status(dir, ec);
      if (!fs::is_symlink(st) && fs::is_directory(st)) {
        fs::remove_all(dir, ec);
        if (ec) throw Error(fmt::format("清理已存在的 agent 目录失败：{}", dir.string()), {ec.message()});
      } else {
        fs::remove(dir, ec);
        if (ec) throw Error(fmt::format("清理已存在的 agent 文件/symlink 失败：{}", dir.string()), {ec.message()});
      }
    }
    fs::create_directories(dir.parent_path(), ec);
    if (ec) throw Error(fmt::format("创建父目录失败：{}", dir.parent_path().string()), {ec.message()});
    if (copy) {
      try {
        copy_dir_recursive(canonical, dir);
      } catch (const Error& e) {
        throw Error::wrap(fmt::format("copy {} → {}", canonical.string(), dir.string()), e);
      }
    } else {
      fs::create_directory_symlink(link_target, dir, ec);
      if (ec) {
        log::warn(kLog, "symlink {} → {} 失败 ({})，fallback copy", dir.string(), canonical.string(), ec.message());
        try {
          copy_dir_recursive(canonical, dir);
        } catch (const Error& e) {
          throw Error::wrap(fmt::format("symlink fallback copy 也失败：{} → {}", canonical.string(), dir.string()), e);
        }
      } else if (!leads_to(dir, canonical)) {
        std::error_code ignored;
        fs::remove(dir, ignored);
        throw Error(fmt::format("symlink {} → {} 无法解析到 skill 目录 {}", dir.string(), link_target.string(),
                                canonical.string()));
      }
    }
    out.push_back({dir, a, false});
  }
  return out;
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

RemoveOutcome remove_installed_path(const fs::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {RemoveOutcome::Missing, ""};
    return {RemoveOutcome::Failed, fmt::format("stat 失败：{}: {}", path.string(), std::strerror(errno))};
  }
  std::error_code ec;
  if (S_ISDIR(st.st_mode)) fs::remove_all(path, ec);
  else fs::remove(path, ec);  // a link goes as a link, never its target
  if (!ec) return {RemoveOutcome::Deleted, ""};
  if (ec == std::errc::no_such_file_or_directory) return {RemoveOutcome::Missing, ""};
  return {RemoveOutcome::Failed, fmt::format("删除失败：{}: {}", path.string(), ec.message())};
}

}  // namespace quarn::skills
