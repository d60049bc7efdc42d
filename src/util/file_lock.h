#pragma once
// Where two runs may change the same file, the read, the change and the write
// happen under a FileLock.
#include <chrono>
#include <filesystem>

namespace quarn::util {

// An exclusive lock on `target`, held through the lock file "<target>.lock"
// beside it (a new file's bits, never removed: removing it would let two runs
// hold different files). Threads of one process exclude each other as processes
// do. Not re-entrant: a thread that already holds the lock of a target must
// not take it again. Waits at most `wait` for another holder, then throws
// quarn::Error; creates the parent folder when missing.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& target, std::chrono::milliseconds wait = std::chrono::seconds(30));
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace quarn::util
