#include "util/run_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "util/error.h"
#include "util/fd.h"
#include "util/log.h"
#include "util/paths.h"
#include "util/random.h"
#include "util/test_seams.h"
#include "util/text.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLog = "quarn_util::run_folder";
// Attempts at making a folder while other runs clear the area: each lost
// race costs one, and a run that loses this many in a row is up against a
// folder that cannot be made.
constexpr int kAttempts = 64;

std::string text_of(const fs::path& p) { return repair_utf8(p.string()); }

// The folder at `path`, opened without following a link; -1 when it cannot be.
int open_folder(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

// The open folder `fd`, locked when free; closed and -1 when it is held.
int lock_open(int fd) {
  if (lock_exclusive(fd, LockWait::No) == 0) return fd;
  ::close(fd);
  return -1;
}

// The folder at `path`, opened and locked; -1 when it is held (a live run's)
// or cannot be opened.
int lock_folder(const fs::path& path) {
  const int fd = open_folder(path);
  return fd < 0 ? -1 : lock_open(fd);
}

// Whether the open folder `fd` is still the one at `path`: a run that
// settled it as an ended run's may have removed it before the lock was ours.
bool still_there(int fd, const fs::path& path) {
  struct stat held {
  }, now{};
  if (::fstat(fd, &held) != 0 || held.st_nlink == 0) return false;
  return ::lstat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino;
}

// "<pid>-<8 hex digits>": unique to the process and the call; the pid only
// tells people whose it was (a later run judges by the lock).
std::string run_folder_name() {
  return fmt::format("{}-{:08x}", ::getpid(), static_cast<std::uint32_t>(random_word()));
}

bool is_run_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  const auto dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || name.size() - dash - 1 != 8) return false;
  return name.substr(0, dash).find_first_not_of("0123456789") == std::string_view::npos &&
         name.substr(dash + 1).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// Where the area's folder is made, beside it, before it is moved into place
// holding the folder `name`: "<area's name>.<name>".
fs::path beside_area(const WorkArea& area, std::string_view name) {
  return area.dir.parent_path() / (area.dir.filename().string() + "." + std::string(name));
}

// The area's folder made, with the empty folder `name` in it, in one rename
// of a folder made beside it: a folder made in an empty area may go with it
// when another run removes the area as empty between the two steps, again
// and again. The rename lands where nothing is, or replaces an empty area;
// another run's area with a folder in it stays. 0 when made; EAGAIN when
// another run came between (the area made meanwhile, or what was made beside
// it taken for a killed run's, or made into something else: the caller looks
// again); else the errno.
int make_area_with(const WorkArea& area, std::string_view name) {
  const fs::path beside = beside_area(area, name);
  if (::mkdir(beside.c_str(), 0777) != 0) return errno;
  const fs::path inner = beside / std::string(name);
  int err = 0;
  if (::mkdir(inner.c_str(), 0700) != 0) err = errno;
  else if (::rename(beside.c_str(), area.dir.c_str()) == 0) return 0;
  else err = errno;
  ::rmdir(inner.c_str());
  ::rmdir(beside.c_str());
  return err == ENOTEMPTY || err == EEXIST || err == ENOENT || err == ENOTDIR ? EAGAIN : err;
}

// What a run killed while making the area's folder left beside it: a folder
// holding at most an empty one, removed only when so (rmdir never takes more).
void drop_left_beside(const WorkArea& area) {
  const std::string head = area.dir.filename().string() + ".";
  for (const fs::path& beside : dir_entries(area.dir.parent_path())) {
    const std::string name = beside.filename().string();
    if (!name.starts_with(head) || !is_run_name(std::string_view(name).substr(head.size()), area.prefix) ||
        !is_real_dir(beside))
      continue;
    ::rmdir((beside / name.substr(head.size())).c_str());
    ::rmdir(beside.c_str());
  }
}

// Removes the area's own folder when nothing is in it.
void drop_empty_area(const WorkArea& area) noexcept {
  if (area.own_dir) ::rmdir(area.dir.c_str());  // fails, and so keeps it, when anything is in it
}

}  // namespace

void refuse_foreign_area(const WorkArea& area) {
  if (!area.own_dir) return;
  struct stat st {};
  if (::lstat(area.dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    throw Error(fmt::format("拒绝使用暂存目录 {}：它不是普通目录（符号链接或文件）", text_of(area.dir)));
}

RunFolder::RunFolder(WorkArea area) : area_(std::move(area)) {
  refuse_foreign_area(area_);
  int err = 0;
  fs::path tried;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Made by another run meanwhile, but perhaps as something else.
    refuse_foreign_area(area_);
    const std::string name = area_.prefix + run_folder_name();
    fs::path run = area_.dir / name;
    if (::mkdir(run.c_str(), 0700) != 0) {
      err = errno;
      tried = run;
      if (err == EEXIST) continue;  // a name taken
      if (err != ENOENT || !area_.own_dir) break;
      // The area's folder is missing (never made, or removed as empty by
      // another run): made with this run's folder already in it.
      err = make_area_with(area_, name);
      if (err == EAGAIN) continue;
      if (err != 0) {
        tried = area_.dir;
        break;
      }
    }
    int fd = open_folder(run);
    if (fd >= 0) {
      if (auto hook = seams::run_folder_made_hook()) hook(run);
    }
    if (fd >= 0) fd = lock_open(fd);
    if (fd >= 0 && still_there(fd, run)) {
      path_ = std::move(run);
      fd_ = fd;
      return;
    }
    // Taken, between its making and its lock, for an ended run's folder: that
    // run clears it.
    if (fd >= 0) ::close(fd);
    err = ENOENT;
    tried = run;
  }
  throw Error("创建暂存目录失败：" + text_of(tried), {std::strerror(err)});
}

RunFolder::RunFolder(RunFolder&& o) noexcept
    : area_(std::move(o.area_)), path_(std::exchange(o.path_, {})), fd_(std::exchange(o.fd_, -1)) {}

RunFolder& RunFolder::operator=(RunFolder&& o) noexcept {
  if (this != &o) {
    remove();
    area_ = std::move(o.area_);
    path_ = std::exchange(o.path_, {});
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

RunFolder::~RunFolder() { remove(); }

void RunFolder::remove() noexcept {
  if (fd_ < 0) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  if (ec) log::warn(kLog, "清理 {} 失败：{}", text_of(path_), ec.message());
  // Only once it is gone: a later run must not settle a folder half removed.
  ::close(std::exchange(fd_, -1));
  path_.clear();
  drop_empty_area(area_);
}

void RunFolder::keep() noexcept {
  if (fd_ < 0) return;
  ::close(std::exchange(fd_, -1));
  path_.clear();
}

void settle_ended_runs(const WorkArea& area, const std::function<Settled(const fs::path& run)>& settle) {
  if (area.own_dir) drop_left_beside(area);
  if (area.own_dir && !is_real_dir(area.dir)) return;
  for (const fs::path& run : dir_entries(area.dir)) {
    if (!is_run_name(run.filename().native(), area.prefix)) continue;
    const int fd = lock_folder(run);  // a link, a file, or a live run's folder: none
    if (fd < 0) continue;
    if (still_there(fd, run)) {
      Settled what = Settled::Keep;
      try {
        what = settle(run);
      } catch (const std::exception& e) {
        log::warn(kLog, "处理中断的操作留下的 {} 失败：{}", text_of(run), e.what());
      }
      if (what == Settled::Clear) {
        std::error_code ec;
        fs::remove_all(run, ec);
        if (ec) log::warn(kLog, "清理中断的操作留下的 {} 失败：{}", text_of(run), ec.message());
      }
    }
    ::close(fd);
  }
  drop_empty_area(area);
}

}  // namespace quarn::util
