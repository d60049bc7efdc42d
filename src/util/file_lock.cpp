/*
 * Holds an exclusive flock on a companion file for as long as the object lives. The constructor
 * makes the folder, opens the companion and checks its type, then polls for the lock until a
 * deadline. It either ends with the lock held or throws, so callers have no state to test.
 */
#include "util/file_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "util/error.h"
#include "util/fd.h"

namespace quarn::util {

namespace fs = std::filesystem;

FileLock::FileLock(const fs::path& target, std::chrono::milliseconds wait) {
  std::string lock = target.string() + ".lock";
  // A constructor that throws gets no destructor call, so the descriptor is closed here.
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
  fd_ = open_or_create(lock, 0666);
  if (fd_ < 0) fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) fail(lock + " 不是普通文件");
  auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  while (int err = lock_exclusive(fd_, LockWait::No)) {
    if (err != EWOULDBLOCK) fail(std::strerror(err));
    // Tested after a failed try, so a zero wait still makes one attempt.
    if (std::chrono::steady_clock::now() >= deadline) fail("等待其他进程释放文件锁超时");
    std::this_thread::sleep_for(pause);
    // Pauses grow 1, 2, 4, 8, 16, 32, then stay at 50 ms.
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

}  // namespace quarn::util
