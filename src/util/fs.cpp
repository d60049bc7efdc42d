#include "util/fs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "util/error.h"

namespace quarn::util {

void write_atomic(const std::filesystem::path& path, std::string_view data, unsigned mode, bool create_dirs) {
  namespace fs = std::filesystem;
  auto dir = path.parent_path();
  if (create_dirs && !dir.empty()) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw Error("无法创建目录 " + dir.string(), {ec.message()});
  }
  std::random_device rd;
  std::string tmp = path.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rd() & 0xffffff);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) throw Error("无法写入文件 " + path.string(), {std::strerror(errno)});
  ::fchmod(fd, mode);  // the umask must not widen or narrow what the caller asked for
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t k = ::write(fd, p, left);
    if (k < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      throw Error("无法写入文件 " + path.string(), {std::strerror(e)});
    }
    p += k;
    left -= static_cast<size_t>(k);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw Error("无法写入文件 " + path.string(), {std::strerror(e)});
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw Error("无法写入文件 " + path.string(), {std::strerror(e)});
  }
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw Error("无法读取文件 " + path.string(), {std::strerror(errno)});
  }
  std::string out;
  char buf[65536];
  while (true) {
    ssize_t k = ::read(fd, buf, sizeof buf);
    if (k < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      throw Error("无法读取文件 " + path.string(), {std::strerror(e)});
    }
    if (k == 0) break;
    out.append(buf, static_cast<size_t>(k));
  }
  ::close(fd);
  return out;
}

std::optional<std::filesystem::path> home_dir() {
  if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h);
  if (auto* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return std::filesystem::path(pw->pw_dir);
  return std::nullopt;
}

}  // namespace quarn::util
