#include "util/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "util/error.h"
#include "util/text.h"

namespace quarn::util {

namespace {

namespace fs = std::filesystem;

// A temporary file older than this is stale even when its writer's process
// id is in use again.
constexpr std::time_t kStaleTempSecs = 300;

[[noreturn]] void write_failed(const fs::path& path, int err) {
  throw Error("无法写入文件 " + path.string(), {std::strerror(err)});
}

// "<name>.tmp-<pid>-<hex>": the names write_atomic gives its temporary files.
std::optional<pid_t> temp_writer(std::string_view entry, std::string_view prefix) {
  if (!entry.starts_with(prefix)) return std::nullopt;
  std::string_view rest = entry.substr(prefix.size());
  std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return std::nullopt;
  std::string_view pid = rest.substr(0, dash), tag = rest.substr(dash + 1);
  if (pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  if (tag.size() > 16 || tag.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
  return static_cast<pid_t>(std::stol(std::string(pid)));
}

// Removes what killed runs left of their writes to `name` in `dir`: only
// regular files of this user named as write_atomic names them, whose writer
// is gone or which are older than a few minutes.
void remove_stale_temps(const fs::path& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  std::string prefix = name + ".tmp-";
  std::vector<std::string> stale;
  std::time_t now = std::time(nullptr);
  while (dirent* e = ::readdir(d)) {
    auto pid = temp_writer(e->d_name, prefix);
    if (!pid || *pid == ::getpid()) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    bool gone = *pid <= 0 || (::kill(*pid, 0) != 0 && errno == ESRCH);
    if (gone || now - st.st_mtime > kStaleTempSecs) stale.emplace_back(e->d_name);
  }
  for (const auto& s : stale) ::unlinkat(::dirfd(d), s.c_str(), 0);
  ::closedir(d);
}

// Holds SIGXFSZ back from the calling thread while it writes: a file-size
// limit (ulimit -f) would otherwise end the program in the middle of a
// write. Held back, the limit comes as EFBIG, an error like a full disk,
// and the signal it raised is taken off again.
class FileSizeSignalHeld {
 public:
  FileSizeSignalHeld() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGXFSZ);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGXFSZ) == 1;
    ::pthread_sigmask(SIG_BLOCK, &set_, &old_);
  }
  ~FileSizeSignalHeld() {
    // Only a signal the write raised is taken; one pending before is left alone.
    if (!was_pending_) {
      timespec zero{};
      while (::sigtimedwait(&set_, nullptr, &zero) == SIGXFSZ) {}
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
  FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

 private:
  sigset_t set_{};
  sigset_t old_{};
  bool was_pending_ = false;
};

}  // namespace

std::string run_folder_name() {
  static thread_local std::mt19937 gen{std::random_device{}()};
  return fmt::format("{}-{:08x}", ::getpid(), static_cast<unsigned>(gen()));
}

std::optional<pid_t> run_folder_owner(std::string_view name) {
  const auto dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || name.size() - dash - 1 != 8) return std::nullopt;
  long long pid = 0;
  for (std::size_t i = 0; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    pid = pid * 10 + (name[i] - '0');
  }
  for (std::size_t i = dash + 1; i < name.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
  return static_cast<pid_t>(pid);
}

bool lexists(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

bool is_real_dir(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<fs::path> dir_entries(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
  return out;
}

std::error_code rename_noreplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  return {errno, std::generic_category()};
}

int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void write_new_file(const fs::path& path, std::string_view data, unsigned mode) {
  auto fail = [&](int err) { throw Error("写临时文件失败：" + repair_utf8(path.string()), {std::strerror(err)}); };
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) fail(errno);
  if (int err = write_all(fd, data)) {
    ::close(fd);
    fail(err);
  }
  if (::close(fd) != 0) fail(errno);
}

bool process_alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

unsigned new_file_mode(unsigned requested) {
  // umask(2) can only read the mask by setting it; /proc gives it untouched.
  mode_t mask = 0;
  bool known = false;
  int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n > 0) {
      buf[n] = '\0';
      if (const char* at = std::strstr(buf, "\nUmask:")) {
        char* end = nullptr;
        unsigned long v = std::strtoul(at + 7, &end, 8);
        known = end != at + 7 && v <= 0777;
        mask = static_cast<mode_t>(v);
      }
    }
  }
  if (!known) {
    // Without /proc: a moment of the narrowest mask, so a file another thread
    // creates meanwhile can only come out narrower, never wider.
    static std::mutex mu;
    std::lock_guard lock(mu);
    mask = ::umask(0777);
    ::umask(mask);
  }
  return requested & ~static_cast<unsigned>(mask) & 07777;
}

unsigned mode_for_write(const fs::path& target, unsigned requested) {
  struct stat old {};
  if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
  return new_file_mode(requested);
}

fs::path resolve_write_target(const fs::path& path) {
  fs::path p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    fs::path link = fs::read_symlink(p, ec);
    if (ec) throw Error("无法写入文件 " + path.string(), {ec.message()});
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
  write_failed(path, ELOOP);
}

void replace_through_temp(const fs::path& tmp, const fs::path& target, std::string_view data,
                          const std::string& write_msg, const std::string& rename_msg, unsigned mode,
                          ModeOnReplace on_replace, bool durable) {
  auto fail = [](const std::string& msg, int err) { throw Error(msg, {std::strerror(err)}); };
  if (on_replace == ModeOnReplace::Keep) mode = mode_for_write(target, mode);
  // Created afresh: what stands at the temporary name (a leftover, or a link
  // someone planted there) is never opened, truncated or followed.
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) fail(write_msg, errno);
  // Owner-only from creation: the content may hold tokens, and the final
  // mode applies only once it is complete.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) fail(write_msg, errno);
  auto fail_open = [&](int e) {
    ::close(fd);
    fail(write_msg, e);
  };
  const char* p = data.data();
  size_t left = data.size();
  FileSizeSignalHeld held;
  while (left > 0) {
    ssize_t k = ::write(fd, p, left);
    if (k < 0) {
      if (errno == EINTR) continue;
      fail_open(errno);
    }
    p += k;
    left -= static_cast<size_t>(k);
  }
  // The bits are settled above; fchmod applies them as they are.
  if (::fchmod(fd, mode) != 0) fail_open(errno);
  if (durable && ::fsync(fd) != 0) fail_open(errno);
  if (::close(fd) != 0) fail(write_msg, errno);
  if (::rename(tmp.c_str(), target.c_str()) != 0) fail(rename_msg, errno);
  if (!durable) return;
  // The rename itself reaches the disk with the folder.
  auto dir = target.parent_path();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void write_atomic(const fs::path& path, std::string_view data, unsigned mode, bool create_dirs,
                  ModeOnReplace on_replace) {
  // The file a link leads to is replaced, not the link.
  fs::path target = resolve_write_target(path);
  auto dir = target.parent_path();
  if (create_dirs && !dir.empty()) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw Error("无法创建目录 " + dir.string(), {ec.message()});
  }
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw Error("无法写入文件 " + path.string(), {"不是普通文件"});
    // A file its owner made read-only stays as it is, even for root (who
    // could otherwise rename over it).
    if (::access(target.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0) write_failed(path, EACCES);
  }
  remove_stale_temps(dir, target.filename().string());

  std::random_device rd;
  std::string tmp =
      target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + fmt::format("{:06x}", rd() & 0xffffff);
  const std::string msg = "无法写入文件 " + path.string();
  try {
    replace_through_temp(tmp, target, data, msg, msg, mode, on_replace);
  } catch (const Error&) {
    ::unlink(tmp.c_str());
    throw;
  }
}

namespace {

// Reads an open file to its end and closes it; more than `max_bytes` (a file
// that grows while it is read too) is refused with `too_big` as soon as it is
// seen. `expected` (a regular file's size) sets the first reservation.
std::string read_to_end(int fd, const fs::path& path, std::size_t max_bytes, const std::string& too_big,
                        std::size_t expected = 0) {
  auto fail = [&](std::string why) {
    ::close(fd);
    throw Error("无法读取文件 " + path.string(), {std::move(why)});
  };
  std::string out;
  // One byte more than expected, so that the end is seen without growing.
  if (expected > 0) out.reserve(std::min(expected, max_bytes) + 1);
  char buf[65536];
  while (true) {
    // Never more than one byte past the bound is asked for.
    const std::size_t room = max_bytes - std::min(out.size(), max_bytes);
    const std::size_t want = room < sizeof buf ? room + 1 : sizeof buf;
    ssize_t k = ::read(fd, buf, want);
    if (k < 0) {
      if (errno == EINTR) continue;
      fail(std::strerror(errno));
    }
    if (k == 0) break;
    if (static_cast<std::size_t>(k) > room) fail(too_big);
    out.append(buf, static_cast<size_t>(k));
  }
  ::close(fd);
  return out;
}

}  // namespace

std::string over_bound_text(const fs::path& path, std::size_t max_bytes) {
  if (path.empty()) return fmt::format("标准输入超过 {} 字节", max_bytes);
  return fmt::format("文件 {} 超过 {} 字节", path.string(), max_bytes);
}

std::optional<std::string> read_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw Error("无法读取文件 " + path.string(), {std::strerror(errno)});
  }
  return read_to_end(fd, path, std::string().max_size(), {});
}

std::optional<std::string> read_file(const fs::path& path, std::size_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw Error("无法读取文件 " + path.string(), {std::strerror(errno)});
  }
  const std::string too_big = over_bound_text(path, max_bytes);
  struct stat st {};
  std::size_t expected = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
      ::close(fd);
      throw Error("无法读取文件 " + path.string(), {too_big});
    }
    expected = static_cast<std::size_t>(st.st_size);
  }
  return read_to_end(fd, path, max_bytes, too_big, expected);
}

std::optional<std::string> read_regular_file(const fs::path& path, std::size_t max_bytes) {
  // Non-blocking open: opening a FIFO for reading would otherwise wait for a
  // writer before the type can be checked.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw Error("无法读取文件 " + path.string(), {std::strerror(errno)});
  }
  auto fail = [&](std::string why) {
    ::close(fd);
    throw Error("无法读取文件 " + path.string(), {std::move(why)});
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) fail("不是普通文件");
  std::string too_big = fmt::format("文件超过 {} 字节", max_bytes);
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) fail(too_big);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return read_to_end(fd, path, max_bytes, too_big, static_cast<std::size_t>(st.st_size));
}

std::optional<fs::path> home_dir() {
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h);
  if (auto* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return fs::path(pw->pw_dir);
  return std::nullopt;
}

FileLock::FileLock(const fs::path& target, std::chrono::milliseconds wait) {
  std::string lock = target.string() + ".lock";
  auto fail = [&](std::string why) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    throw Error("无法锁定文件 " + target.string(), {std::move(why)});
  };
  if (auto dir = target.parent_path(); !dir.empty()) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw Error("无法创建目录 " + dir.string(), {ec.message()});
  }
  // 0666 less the umask, as for any new file: another user who shares the
  // folder can then take the lock too.
  fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd_ < 0) fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) fail(lock + " 不是普通文件");
  auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) fail(std::strerror(errno));
    if (std::chrono::steady_clock::now() >= deadline) fail("等待其他进程释放文件锁超时");
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

}  // namespace quarn::util
