#pragma once
// File helpers. Every file the program rewrites goes through a StagedFile
// (util/staged_file.h; write_atomic is the short form): a temporary file
// beside the target, created afresh, then renamed over it, so a crash never
// leaves a truncated file. Where two runs may change the same file, the read, the
// change and the write happen under FileLock.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace quarn::util {

// The permission bits a written file ends with.
enum class ModeOnReplace {
  Keep,   // an existing file keeps its own bits; a new file gets `mode` less the umask
  Reset,  // always exactly `mode`, whatever the umask (the configuration: it holds tokens)
};

// `requested` less the process's umask: the bits open(2) gives a new file.
// The umask is read without being changed, so a file another thread creates
// meanwhile gets its usual bits.
unsigned new_file_mode(unsigned requested = 0666);

// The bits a file written over `target` ends with: those of the regular file
// there (a replaced file keeps its mode), else new_file_mode(requested). A
// link at `target` is no file whose bits could be kept.
unsigned mode_for_write(const std::filesystem::path& target, unsigned requested = 0666);

// Writes `data` to `path` atomically; the mode applies once the content is
// complete (the temporary file is readable by its owner alone until then).
// Creates missing parent folders when `create_dirs` is set. Throws quarn::Error.
//
// A symbolic link at `path` is kept: the file it leads to is replaced, through
// a temporary file beside that file. An existing target that is not writable
// (no write permission, or no write bit at all) is refused and left as it is,
// and so is one that is not a regular file ("不是普通文件"): what is written
// here is the program's own (configuration, lock file, a file it keeps), which
// a device or a FIFO cannot hold, where StagedFile writes into such a node.
// Through a StagedFile, flushed to disk (the file and its folder); the
// leftovers of ended writers in the target's folder are cleared.
void write_atomic(const std::filesystem::path& path, std::string_view data, unsigned mode = 0666,
                  bool create_dirs = true, ModeOnReplace on_replace = ModeOnReplace::Keep);

// The whole file, or none when it does not exist; for what a user names too:
// anything that opens for reading (a regular file, a FIFO, a device such as
// /dev/stdin), read piece by piece and
// refused once more than `max_bytes` have come, so no more than the bound is
// ever held (a regular file larger than it is refused unread). Throws
// quarn::Error "无法读取文件 P"; its cause is "文件 P 超过 N 字节" or the
// operating system's text.
std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes);

// The cause of an input past its bound: "文件 P 超过 N 字节", or for standard
// input (`path` empty) "标准输入超过 N 字节".
std::string over_bound_text(const std::filesystem::path& path, std::size_t max_bytes);

// Like read_file, but only a regular file (after links) is read: a FIFO, a
// device or a folder is refused without blocking, and so is a file larger
// than `max_bytes`. Throws quarn::Error; its cause is "不是普通文件" or
// "文件超过 N 字节" or the operating system's text.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// The home folder from HOME, else the password database; none when unknown.
std::optional<std::filesystem::path> home_dir();

// The path a write to `path` lands on: symbolic links followed (a dangling
// one to where it points), relative link texts taken from the link's folder.
// Throws quarn::Error on a loop of links.
std::filesystem::path resolve_write_target(const std::filesystem::path& path);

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

// 64 random bits for names that must not meet another run's (work folders,
// temporary files); each thread draws from a generator of its own.
std::uint64_t random_word();

// Whether anything (a link included, never followed) stands at `p`.
bool lexists(const std::filesystem::path& p);
// Whether `p` is a folder itself, not a link to one.
bool is_real_dir(const std::filesystem::path& p);
// The entries of a folder, in the order the system gives them; none when it
// cannot be read.
std::vector<std::filesystem::path> dir_entries(const std::filesystem::path& dir);
// rename(2) that never replaces what stands at `to`; the error, or none.
std::error_code rename_noreplace(const std::filesystem::path& from, const std::filesystem::path& to);
// A file made where nothing stands (never through a link), holding `data`:
// for a work folder of this run's own, whose rename is the atomic step.
// Throws quarn::Error "写临时文件失败：P" with the system's text.
void write_new_file(const std::filesystem::path& path, std::string_view data, unsigned mode = 0666);

// Runs `fn` while holding FileLock(target) and returns what it returns.
template <class Fn>
decltype(auto) with_locked_file(const std::filesystem::path& target, Fn&& fn) {
  FileLock lock(target);
  return std::forward<Fn>(fn)();
}

}  // namespace quarn::util
