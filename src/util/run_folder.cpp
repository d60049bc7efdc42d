#include "util/run_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "util/error.h"
#include "util/fs.h"
#include "util/log.h"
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

// The folder at `path`, opened without following a link, and locked when
// free; -1 when it is held (a live run's) or cannot be opened.
int lock_folder(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the open folder `fd` is still the one at `path`: a run that
// settled it as an ended run's may have removed it before the lock was ours.
bool still_there(int fd, const fs::path& path) {
  struct stat held {}, now {};
  if (::fstat(fd, &held) != 0 || held.st_nlink == 0) return false;
  return ::lstat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino;
}

bool is_run_name(std::string_view name, std::string_view prefix) {
  return name.starts_with(prefix) && run_folder_owner(name.substr(prefix.size()));
}

}  // namespace

void refuse_foreign_area(const WorkArea& area) {
  if (!area.own_dir) return;
  struct stat st {};
  if (::lstat(area.dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    throw Error(fmt::format("拒绝使用暂存目录 {}：它不是普通目录（符号链接或文件）", text_of(area.dir)));
}

void drop_empty_area(const WorkArea& area) noexcept {
  if (area.own_dir) ::rmdir(area.dir.c_str());  // fails, and so keeps it, when anything is in it
}

RunFolder::RunFolder(WorkArea area) : area_(std::move(area)) {
  refuse_foreign_area(area_);
  int err = 0;
  fs::path tried;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (area_.own_dir && ::mkdir(area_.dir.c_str(), 0777) != 0 && errno != EEXIST) {
      err = errno;
      tried = area_.dir;
      if (err == ENOENT) break;  // its parent is missing: no run makes that
      continue;
    }
    // Made by another run meanwhile, but perhaps as something else.
    refuse_foreign_area(area_);
    fs::path run = area_.dir / (area_.prefix + run_folder_name());
    if (::mkdir(run.c_str(), 0700) != 0) {
      err = errno;
      tried = run;
      // The area's folder removed as empty by another run, or a name taken.
      if (err == ENOENT || err == EEXIST) continue;
      break;
    }
    int fd = lock_folder(run);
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
