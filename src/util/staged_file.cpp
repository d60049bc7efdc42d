#include "util/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <vector>

#include <fmt/format.h>

#include "util/io.h"
#include "util/signals.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;

// The writer of a temporary file holds a lock on it for its life.
constexpr std::string_view kMark = ".quarn-";
constexpr std::string_view kEnd = ".tmp";
// A target's name is cut to this in its temporary file's name, which must
// stay within the system's bound on a name.
constexpr std::size_t kNameKept = 200;
// A leftover of a version that took no lock is stale past this age even when
// its writer's process id is in use again.
constexpr std::time_t kOldFormStaleSecs = 300;

bool all_of(std::string_view s, std::string_view set) { return s.find_first_not_of(set) == std::string_view::npos; }
constexpr std::string_view kHex = "0123456789abcdef";
constexpr std::string_view kDigits = "0123456789";

pid_t to_pid(std::string_view digits);

// ".{name}.quarn-{pid}-{16 hex}.tmp"; the pid only tells a person whose it
// was, the lock tells a sweep.
bool is_staged_name(std::string_view e) {
  if (!e.starts_with('.') || !e.ends_with(kEnd)) return false;
  e.remove_suffix(kEnd.size());
  const auto at = e.rfind(kMark);
  if (at == std::string_view::npos || at < 2) return false;
  std::string_view rest = e.substr(at + kMark.size());
  const auto dash = rest.find('-');
  return dash != std::string_view::npos && rest.size() - dash - 1 == 16 && all_of(rest.substr(dash + 1), kHex) &&
         to_pid(rest.substr(0, dash)) > 0;
}

// How the writer of a leftover of an earlier version is told.
struct OldForm {
  bool matched = false;
  pid_t pid = 0;  // 0: the name holds none
};

pid_t to_pid(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || !all_of(digits, kDigits)) return 0;
  long v = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), v);
  return static_cast<pid_t>(v);
}

OldForm old_form(std::string_view e) {
  // "{name}.tmp-{pid}-{6 hex}" (write_atomic's).
  if (auto at = e.rfind(".tmp-"); at != std::string_view::npos && at > 0) {
    std::string_view rest = e.substr(at + 5);
    if (auto dash = rest.find('-');
        dash != std::string_view::npos && rest.size() - dash - 1 == 6 && all_of(rest.substr(dash + 1), kHex))
      if (pid_t pid = to_pid(rest.substr(0, dash)); pid > 0) return {true, pid};
    // ".{name}.tmp-{6 letters or digits}" (mkstemp's).
    if (e.starts_with('.') && at > 1 && rest.size() == 6 &&
        all_of(rest, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"))
      return {true, 0};
  }
  // ".{name}.quarn-{pid}-{16 hex}.part" (the downloads').
  if (e.starts_with('.') && e.ends_with(".part")) {
    std::string_view s = e.substr(0, e.size() - 5);
    if (auto at = s.rfind(kMark); at != std::string_view::npos && at > 1) {
      std::string_view rest = s.substr(at + kMark.size());
      if (auto dash = rest.find('-');
          dash != std::string_view::npos && rest.size() - dash - 1 == 16 && all_of(rest.substr(dash + 1), kHex))
        if (pid_t pid = to_pid(rest.substr(0, dash)); pid > 0) return {true, pid};
    }
  }
  return {};
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the staged file `name` when nobody holds its lock.
void clear_if_unheld(int dfd, const char* name, const struct stat& seen) {
  int fd = ::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat held {};
  // Swapped for something else since it was looked at: not ours to judge.
  if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || !same_file(held, seen)) {
    ::close(fd);
    return;
  }
  int rc;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
  struct stat now {};
  // Locked by us: its writer has ended (a writer that locks it after this
  // finds it unlinked and makes another).
  if (rc == 0 && ::fstatat(dfd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, held)) ::unlinkat(dfd, name, 0);
  ::close(fd);
}

std::atomic<void (*)(StagedStep, const fs::path&)> g_step_hook{nullptr};

void step(StagedStep at, const fs::path& target) {
  if (auto hook = g_step_hook.load(std::memory_order_acquire)) hook(at, target);
}

}  // namespace

void clear_leftovers(const fs::path& dir) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const int dfd = ::dirfd(d);
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const bool staged = is_staged_name(e->d_name);
    const OldForm old = staged ? OldForm{} : old_form(e->d_name);
    if (!staged && !old.matched) continue;
    struct stat st {};
    // A FIFO, a socket or a link of that name is no file of ours.
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (staged) {
      clear_if_unheld(dfd, e->d_name, st);
      continue;
    }
    // mkstemp's names say nothing of their writer, and look like a person's
    // own: only an owner-only file (as mkstemp makes it) is taken for one.
    if (old.pid == 0 && (st.st_mode & 07777) != 0600) continue;
    const bool gone = old.pid > 0 && !process_alive(old.pid);
    if (gone || now - st.st_mtime > kOldFormStaleSecs) stale.emplace_back(e->d_name);
  }
  for (const auto& s : stale) ::unlinkat(dfd, s.c_str(), 0);
  ::closedir(d);
}

void LeftoverSweep::clear(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return;  // creating the temporary file reports it
  {
    std::lock_guard lk(mu_);
    if (!done_.emplace(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)).second) return;
  }
  clear_leftovers(dir);
}

StagedFileError::StagedFileError(const fs::path& target, fs::path temp, int code, bool at_rename)
    : Error(fmt::format("写文件 {} 失败", target.string()), {code == EISDIR ? "目标是目录" : std::strerror(code)}),
      temp_(std::move(temp)),
      code_(code),
      at_rename_(at_rename) {}

void StagedFile::fail(int err, bool at_rename) const { throw StagedFileError(target_, temp_, err, at_rename); }

StagedFile::StagedFile(fs::path target, StagedOptions opts) : target_(std::move(target)), opts_(opts) {
  struct stat st {};
  if (::lstat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) fail(EISDIR);
  const fs::path dir = target_.parent_path();
  if (opts_.sweep) opts_.sweep->clear(dir);
  else clear_leftovers(dir);
  std::string name = target_.filename().string();
  if (name.size() > kNameKept) name.resize(kNameKept);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string leaf = fmt::format(".{}{}{}-{:016x}{}", name, kMark, ::getpid(), random_word(), kEnd);
    temp_ = dir.empty() ? fs::path(leaf) : dir / leaf;
    // Registered before it exists, so that a signal at any point finds it.
    if (!begin_registration()) fail(EINTR);
    const int slot = register_temp(temp_.c_str());
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int err = errno;
    end_registration();
    if (fd < 0) {
      unregister_temp(slot);
      if (err == EEXIST) continue;
      fail(err);
    }
    step(StagedStep::Created, target_);
    // Held for the file's life: a sweep removes only what nobody holds. One
    // that got it between the open and this lock has removed the file; so
    // it is used only while still linked under its name. A file system
    // without locks leaves it unlocked, and a sweep can lock it no more.
    int rc;
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
    struct stat held {
    }, named{};
    if (rc != 0 || (::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(temp_.c_str(), &named) == 0 &&
                    same_file(held, named))) {
      fd_ = fd;
      slot_ = slot;
      return;
    }
    ::close(fd);
    unregister_temp(slot);
  }
  fail(EEXIST);
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) {
    if (!committed_) ::unlink(temp_.c_str());  // under the lock, so no sweep takes another file of the name
    ::close(fd_);
  }
  // After the unlink or the rename: a signal in between only unlinks a name
  // that is gone.
  unregister_temp(slot_);
}

namespace {
constexpr std::size_t kGather = 256 * 1024;
}  // namespace

void StagedFile::write(std::string_view bytes) {
  size_ += bytes.size();
  if (!opts_.gather) return write_out(bytes);
  if (gathered_.size() + bytes.size() > kGather) flush();
  if (bytes.size() >= kGather) return write_out(bytes);
  // The whole run is set aside only once a second piece shows that more come.
  if (!gathered_.empty() && gathered_.capacity() < kGather) gathered_.reserve(kGather);
  gathered_.append(bytes);
}

void StagedFile::flush() {
  if (gathered_.empty()) return;
  write_out(gathered_);
  gathered_.clear();
}

void StagedFile::write_out(std::string_view bytes) {
  if (int err = write_all(fd_, bytes)) fail(err);
}

void StagedFile::commit() {
  flush();
  // The bits are settled now (a replaced file keeps its own); the temporary
  // file stays owner-only until here. fchmod applies them as they are.
  const unsigned mode = opts_.on_replace == ModeOnReplace::Keep ? mode_for_write(target_, opts_.mode) : opts_.mode;
  if (::fchmod(fd_, mode) != 0) fail(errno);
  if (opts_.durable && ::fsync(fd_) != 0) fail(errno);
  step(StagedStep::Complete, target_);
  // Renamed while still locked, so no sweep takes it first. rename replaces
  // a link at the target itself, never the file behind it.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno, true);
  committed_ = true;
  ::close(std::exchange(fd_, -1));
  unregister_temp(std::exchange(slot_, -1));
  if (!opts_.durable) return;
  // The rename itself reaches the disk with the folder.
  const fs::path dir = target_.parent_path();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void set_staged_step_hook(void (*hook)(StagedStep step, const fs::path& target)) {
  g_step_hook.store(hook, std::memory_order_release);
}

void write_file_staged(const fs::path& target, std::string_view data, const StagedOptions& opts) {
  StagedFile f(target, opts);
  f.write(data);
  f.commit();
}

}  // namespace quarn::util
