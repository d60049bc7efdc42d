#include "util/fs.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "util/error.h"
#include "util/io.h"
#include "util/staged_file.h"
#include "util/text.h"

namespace quarn::util {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void write_failed(const fs::path& path, int err) {
  throw Error("无法写入文件 " + path.string(), {std::strerror(err)});
}

}  // namespace

std::uint64_t random_word() {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  return gen();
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
  try {
    write_file_staged(target, data, {.mode = mode, .on_replace = on_replace, .durable = true});
  } catch (const StagedFileError& e) {
    write_failed(path, e.code());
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
