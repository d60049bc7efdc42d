#include "cli/extension/staging.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "cli/extension/common.h"
#include "cli/extension/paths.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/log.h"

namespace quarn::cli::extension {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLog = "quarn_extension::staging";
constexpr std::size_t kTargetMax = 4096;
// The journal of carried names: far above any folder an extension keeps.
constexpr std::size_t kJournalMax = std::size_t{64} << 20;

std::function<void(std::string_view)>& step_hook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

void step(std::string_view name) {
  if (auto& h = step_hook()) h(name);
}

fs::path staging_root(const fs::path& root) { return root / ".quarnctl-staging"; }

bool lexists(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

bool is_real_dir(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::error_code errno_code(int e = errno) { return {e, std::generic_category()}; }

std::error_code rename_noreplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  return errno_code();
}

std::vector<fs::path> entries_of(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
  return out;
}

bool valid_full_name(std::string_view full) { return full.starts_with("quarn-") && is_extension_name(full.substr(6)); }

void drop_empty_staging(const fs::path& root) { ::rmdir(staging_root(root).c_str()); }

// The staging folder is this program's own: a link there could lead what is
// moved in (and what a later run clears) anywhere.
void refuse_foreign_staging(const fs::path& root) {
  const fs::path s = staging_root(root);
  struct stat st;
  if (::lstat(s.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    throw Error(fmt::format("拒绝使用暂存目录 {}：它不是普通目录（符号链接或文件）", shown(s)));
}

void write_new_file(const fs::path& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw Error("写临时文件失败：" + shown(path), {std::strerror(errno)});
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      throw Error("写临时文件失败：" + shown(path), {std::strerror(e)});
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) throw Error("写临时文件失败：" + shown(path), {std::strerror(errno)});
}

// The extension a work folder belongs to, or none (killed before it was
// written: nothing was moved yet).
std::optional<std::string> read_target(const fs::path& run) {
  int fd = ::open((run / "target").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string text(kTargetMax + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  if (got > kTargetMax || !valid_full_name(text)) return std::nullopt;
  return text;
}

// This run's work folder, its `target` written.
fs::path make_run_folder(const fs::path& root, const std::string& full) {
  refuse_foreign_staging(root);
  const fs::path s = staging_root(root);
  if (::mkdir(s.c_str(), 0777) != 0 && errno != EEXIST)
    throw Error("创建暂存目录失败：" + shown(s), {std::strerror(errno)});
  refuse_foreign_staging(root);
  for (int attempt = 0;; ++attempt) {
    fs::path run = s / util::run_folder_name();
    if (::mkdir(run.c_str(), 0700) == 0) {
      try {
        write_new_file(run / "target", full);
      } catch (...) {
        std::error_code ec;
        fs::remove_all(run, ec);
        drop_empty_staging(root);
        throw;
      }
      return run;
    }
    if (errno != EEXIST || attempt >= 16) throw Error("创建暂存目录失败：" + shown(run), {std::strerror(errno)});
  }
}

bool is_own_file(const std::string& full, const std::string& name) {
  auto own = own_files(full);
  return std::find(own.begin(), own.end(), name) != own.end();
}

// The names in the journal `run/carry`, each written before its move; none
// when it cannot be read whole.
std::optional<std::vector<std::string>> read_journal(const fs::path& run) {
  std::optional<std::string> text;
  try {
    text = util::read_regular_file(run / "carry", kJournalMax);
  } catch (const Error&) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  if (!text) return names;
  for (std::size_t at = 0; at < text->size();) {
    auto end = text->find('\0', at);
    if (end == std::string::npos) break;  // cut short: its move never began
    names.push_back(text->substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// Moves what was carried into `run/new` back into the live folder; false
// when something could not go back (it then stays where it is).
bool put_back_carried(const fs::path& run, const fs::path& live) {
  if (!lexists(run / "carry") || !is_real_dir(run / "new")) return true;
  auto names = read_journal(run);
  if (!names) return false;
  bool all = true;
  std::error_code ec;
  const bool live_dir = fs::is_directory(live, ec);
  for (const std::string& name : *names) {
    // A plain name of the folder: the journal is ours, but a name from a
    // file never leads out of its folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
    const fs::path e = run / "new" / name;
    if (!lexists(e)) continue;  // not moved yet, or in place since the swap
    std::error_code rc = live_dir ? rename_noreplace(e, live / name) : errno_code(ENOENT);
    if (rc) {
      log::warn(kLog, "无法把 {} 放回 {}：{}", shown(e), shown(live), rc.message());
      all = false;
    }
  }
  return all;
}

// One work folder of a dead run, its extension's lock held.
bool recover_run(const fs::path& root, const fs::path& run, const std::string& full) {
  const fs::path live = root / full;
  bool kept = false;
  if (lexists(run / "old") && !lexists(live)) {
    if (auto ec = rename_noreplace(run / "old", live)) {
      log::warn(kLog, "无法把中断的操作留下的旧 extension 目录放回 {}：{}", shown(live), ec.message());
      kept = true;
    } else {
      log::info(kLog, "已把中断的操作留下的旧 extension 目录放回 {}", shown(live));
    }
  }
  if (!kept && !put_back_carried(run, live)) kept = true;
  return !kept;
}

// `.<full>.new-<pid>` or `.<full>.old-<pid>`, as earlier versions named their
// staging in the root: the full name, whether it was the old folder, and the pid.
struct LegacyName {
  std::string full;
  bool old = false;
  pid_t pid = 0;
};

std::optional<LegacyName> parse_legacy(std::string_view name) {
  if (!name.starts_with(".")) return std::nullopt;
  // The last marker: the one the pid follows (a name may hold ".new-" itself).
  const auto n = name.rfind(".new-"), o = name.rfind(".old-");
  const auto at = n == std::string_view::npos ? o : (o == std::string_view::npos ? n : std::max(n, o));
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  std::string_view digits = name.substr(at + 5);
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  long long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  LegacyName out{std::string(name.substr(1, at - 1)), name.substr(at, 5) == ".old-", static_cast<pid_t>(pid)};
  if (!valid_full_name(out.full)) return std::nullopt;
  return out;
}

// Runs `fn` with the extension's lock, taken without waiting unless the
// caller holds it; false (nothing done) when another run holds it.
template <class Fn>
bool with_extension_lock(const fs::path& root, const std::string& full, std::string_view held, Fn&& fn) {
  if (full == held) return fn();
  std::optional<util::FileLock> lock;
  try {
    lock.emplace(root / full, std::chrono::milliseconds(0));
  } catch (const Error&) {
    return false;
  }
  return fn();
}

void recover_legacy(const fs::path& root, std::string_view held) {
  for (const fs::path& p : entries_of(root)) {
    auto legacy = parse_legacy(p.filename().string());
    if (!legacy || legacy->pid == ::getpid() || util::process_alive(legacy->pid)) continue;
    with_extension_lock(root, legacy->full, held, [&] {
      std::error_code ec;
      if (legacy->old && !lexists(root / legacy->full) && !rename_noreplace(p, root / legacy->full)) return true;
      fs::remove_all(p, ec);
      return true;
    });
  }
}

}  // namespace

void set_change_step_hook(std::function<void(std::string_view)> hook) { step_hook() = std::move(hook); }

std::vector<std::string> own_files(const std::string& full) {
  return {full, full + ".exe", full + ".tmp", full + ".exe.tmp", "manifest.toml", "manifest.toml.tmp"};
}

void recover_dead_runs(const fs::path& root, std::string_view held, bool legacy) {
  if (legacy) recover_legacy(root, held);
  const fs::path s = staging_root(root);
  if (!is_real_dir(s)) return;
  for (const fs::path& run : entries_of(s)) {
    auto pid = util::run_folder_owner(run.filename().string());
    if (!pid || *pid == ::getpid() || util::process_alive(*pid) || !is_real_dir(run)) continue;
    auto full = read_target(run);
    bool clear = true;
    if (full) clear = with_extension_lock(root, *full, held, [&] { return recover_run(root, run, *full); });
    if (!clear) continue;
    std::error_code ec;
    fs::remove_all(run, ec);
    if (ec) log::warn(kLog, "清理中断的操作留下的 {} 失败：{}", shown(run), ec.message());
  }
  drop_empty_staging(root);
}

void recover_interrupted_changes(bool legacy) noexcept {
  try {
    recover_dead_runs(extensions_dir(), {}, legacy);
  } catch (...) {
    // No root, nothing of ours below it.
  }
}

Staging::Staging(const fs::path& root, const std::string& full) : root_(root), final_(root / full), full_(full) {
  recover_dead_runs(root, full, true);
  try {
    run_ = make_run_folder(root, full);
  } catch (const Error& e) {
    throw Error::wrap("创建 extension 目录失败：" + shown(final_), e);
  }
  new_ = run_ / "new";
  step("staged");
}

Staging::~Staging() {
  bool clear = committed_ || !carried_ || put_back_carried(run_, final_);
  if (clear) {
    std::error_code ec;
    fs::remove_all(run_, ec);
  }
  drop_empty_staging(root_);
}

void Staging::create() {
  std::error_code ec;
  fs::create_directory(new_, ec);
  if (ec) throw Error("创建 extension 目录失败：" + shown(final_), {ec.message()});
}

void Staging::carry_over() {
  std::vector<std::string> names;
  for (const fs::path& e : entries_of(final_)) {
    std::string name = e.filename().string();
    if (!is_own_file(full_, name)) names.push_back(std::move(name));
  }
  carry_over(names);
}

void Staging::carry_over(const std::vector<std::string>& names) {
  // Each name goes into the journal before it moves: a later run then knows
  // what in `new/` came from the live folder.
  int fd = ::open((run_ / "carry").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw Error("保留 extension 目录中的文件失败：" + shown(final_), {std::strerror(errno)});
  carried_ = true;
  auto fail = [&](const fs::path& what, const std::string& why) {
    ::close(fd);
    Error err("保留 extension 目录中的文件失败：" + shown(what), {why});
    if (put_back_carried(run_, final_)) carried_ = false;
    throw err;
  };
  for (const std::string& name : names) {
    const std::string entry = name + '\0';
    ssize_t n;
    do n = ::write(fd, entry.data(), entry.size());
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(entry.size())) fail(run_ / "carry", n < 0 ? std::strerror(errno) : "short write");
    if (auto rc = rename_noreplace(final_ / name, new_ / name)) fail(final_ / name, rc.message());
    step("carried");
  }
  ::close(fd);
}

void Staging::commit() {
  const bool had_old = lexists(final_);
  if (had_old && ::renameat2(AT_FDCWD, new_.c_str(), AT_FDCWD, final_.c_str(), RENAME_EXCHANGE) == 0) {
    // `new/` holds the old installation now, without what was carried.
    committed_ = true;
    step("swapped");
    return;
  }
  // A file system that cannot swap: the old folder moves aside first, and a
  // later run puts it back should we die before the new one is in.
  const fs::path old = run_ / "old";
  if (had_old) {
    if (auto ec = rename_noreplace(final_, old))
      throw Error("删除旧 extension 目录失败：" + shown(final_), {ec.message()});
    step("moved-aside");
  }
  if (auto ec = rename_noreplace(new_, final_)) {
    if (had_old) (void)rename_noreplace(old, final_);
    throw Error("创建 extension 目录失败：" + shown(final_), {ec.message()});
  }
  committed_ = true;
  step("swapped");
}

void remove_extension_folder(const fs::path& root, const std::string& full) {
  const fs::path dir = root / full;
  recover_dead_runs(root, full, true);
  fs::path run;
  try {
    run = make_run_folder(root, full);
  } catch (const Error& e) {
    throw Error::wrap("删除 extension 目录失败：" + shown(dir), e);
  }
  step("staged");
  if (auto ec = rename_noreplace(dir, run / "drop")) {
    std::error_code rm;
    fs::remove_all(run, rm);
    drop_empty_staging(root);
    throw Error("删除 extension 目录失败：" + shown(dir), {ec.message()});
  }
  step("moved");
  std::error_code ec;
  fs::remove_all(run, ec);
  if (ec) log::warn(kLog, "清理 {} 失败：{}", shown(run), ec.message());
  drop_empty_staging(root);
}

}  // namespace quarn::cli::extension
