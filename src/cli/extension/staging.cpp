#include "cli/extension/staging.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "cli/extension/common.h"
#include "cli/extension/paths.h"
#include "util/bounded_read.h"
#include "util/error.h"
#include "util/fd.h"
#include "util/file_lock.h"
#include "util/folder_swap.h"
#include "util/inside.h"
#include "util/io.h"
#include "util/log.h"
#include "util/paths.h"
#include "util/test_seams.h"
#include "util/text.h"

namespace quarn::cli::extension {
namespace {

namespace fs = std::filesystem;
using util::is_real_dir;
using util::lexists;
using util::rename_noreplace;

constexpr std::string_view kLog = "quarn_extension::staging";
constexpr std::size_t kTargetMax = 4096;
// The journal: far above any folder an extension keeps.
constexpr std::size_t kJournalMax = std::size_t{64} << 20;
constexpr std::size_t kPathMax = 4096;

void step(std::string_view name) {
  if (auto hook = util::seams::change_step_hook()) hook(name);
}

util::WorkArea staging_area(const fs::path& root) { return {root / ".quarnctl-staging", "", true}; }

std::error_code errno_code(int e = errno) { return {e, std::generic_category()}; }

bool valid_full_name(std::string_view full) { return full.starts_with("quarn-") && is_extension_name(full.substr(6)); }

// The extension a work folder belongs to, or none (killed before it was
// written: nothing was moved yet).
std::optional<std::string> read_target(const fs::path& run) {
  util::BoundedRead r = util::read_file_bounded(run / "target", kTargetMax, {.follow_links = false});
  if (!r || !valid_full_name(r.bytes)) return std::nullopt;
  return std::move(r.bytes);
}

// Whether a work folder holds only what this version writes there. Any other
// name is a development build's, whose records this one does not know: its
// folder stays as it is, for nothing in it can be told to be put back.
bool of_this_version(const fs::path& run) {
  static constexpr std::string_view kNames[] = {"target", "new", "journal", "old", "drop"};
  for (const fs::path& e : util::dir_entries(run))
    if (std::find(std::begin(kNames), std::end(kNames), e.filename().native()) == std::end(kNames)) return false;
  return true;
}

// An entry's identity on its file system: what a rename keeps.
struct Ident {
  dev_t dev = 0;
  ino_t ino = 0;
  auto operator<=>(const Ident&) const = default;
};

std::optional<Ident> ident_of(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
  return Ident{st.st_dev, st.st_ino};
}

// A path below a folder as the journal keeps it: plain names joined by '/',
// never leading out of the folder (the journal is ours, but a name read from
// a file never leaves its folder).
bool plain_rel(std::string_view rel) { return rel.size() <= kPathMax && util::check_relative(rel).exact(); }

std::string join(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

// Whether `base` and every folder on the way to `rel` below it are folders
// themselves, not links: a move at `rel` then stays below `base`.
bool real_dirs_to(const fs::path& base, const std::string& rel) {
  if (!is_real_dir(base)) return false;
  for (auto s = rel.find('/'); s != std::string::npos; s = rel.find('/', s + 1))
    if (!is_real_dir(base / rel.substr(0, s))) return false;
  return true;
}

// Makes the folders missing on the way to `rel` below `base`; false when
// something that is no folder stands in the way.
bool make_parents(const fs::path& base, const std::string& rel) {
  if (!is_real_dir(base)) return false;
  for (auto s = rel.find('/'); s != std::string::npos; s = rel.find('/', s + 1)) {
    const fs::path dir = base / rel.substr(0, s);
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (!is_real_dir(dir)) return false;
  }
  return true;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const fs::path& e : util::dir_entries(dir)) out.push_back(e.filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The paths of an installation in its folder, and the folders above them.
struct Owned {
  std::set<std::string> paths, above;
  explicit Owned(const std::vector<std::string>& own) {
    for (const auto& p : own) {
      if (!plain_rel(p)) continue;
      paths.insert(p);
      for (auto s = p.find('/'); s != std::string::npos; s = p.find('/', s + 1)) above.insert(p.substr(0, s));
    }
  }
};

// Calls `kept` with each entry below `dir` that is not the installation's:
// a folder above its paths is entered (what the extension added inside it is
// kept), anything else is kept whole.
void each_kept(const fs::path& dir, const Owned& own, const std::string& rel_dir,
               const std::function<void(const std::string&, const struct stat&)>& kept) {
  for (const std::string& name : names_in(rel_dir.empty() ? dir : dir / rel_dir)) {
    const std::string rel = join(rel_dir, name);
    if (own.paths.count(rel)) continue;
    struct stat st {};
    if (::lstat((dir / rel).c_str(), &st) != 0) continue;  // gone meanwhile
    if (S_ISDIR(st.st_mode) && own.above.count(rel)) each_kept(dir, own, rel, kept);
    else kept(rel, st);
  }
}

// Where each kept entry of `from` goes at the same place below `to`: moved
// whole where nothing stands, entered where both hold a folder, and else a
// clash (or, given `replaceable`, a replacement of what was carried before).
struct Plan {
  std::vector<std::pair<std::string, mode_t>> dirs;  // made first, their modes set last
  std::vector<std::string> moves, replaces, clashes;
};

class Planner {
 public:
  Planner(fs::path from, fs::path to, const std::set<Ident>* replaceable)
      : from_(std::move(from)), to_(std::move(to)), replaceable_(replaceable) {}

  void place(const std::string& rel, const struct stat& st) {
    struct stat dst {};
    if (::lstat((to_ / rel).c_str(), &dst) != 0) {
      if (parents_ready(rel)) plan.moves.push_back(rel);
      return;
    }
    if (S_ISDIR(st.st_mode) && S_ISDIR(dst.st_mode)) {
      for (const std::string& name : names_in(from_ / rel)) {
        struct stat child {};
        if (::lstat((from_ / rel / name).c_str(), &child) == 0) place(join(rel, name), child);
      }
      return;
    }
    if (replaceable_ && !S_ISDIR(st.st_mode) && !S_ISDIR(dst.st_mode) &&
        replaceable_->count(Ident{dst.st_dev, dst.st_ino})) {
      plan.replaces.push_back(rel);
      return;
    }
    plan.clashes.push_back(rel);
  }

  Plan plan;

 private:
  bool parents_ready(const std::string& rel) {
    for (auto s = rel.find('/'); s != std::string::npos; s = rel.find('/', s + 1)) {
      std::string dir = rel.substr(0, s);
      if (made_.count(dir)) continue;
      struct stat st {};
      if (::lstat((to_ / dir).c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) continue;
        plan.clashes.push_back(dir);
        return false;
      }
      struct stat src {};
      const mode_t mode = ::lstat((from_ / dir).c_str(), &src) == 0 ? (src.st_mode & 07777) : 0755;
      plan.dirs.emplace_back(dir, mode);
      made_.insert(std::move(dir));
    }
    return true;
  }

  fs::path from_, to_;
  const std::set<Ident>* replaceable_;
  std::set<std::string> made_;
};

// The plan's folders, made readable and writable for what goes in; their
// own modes follow once everything is in (one without write permission
// would refuse it).
bool make_dirs(const fs::path& to, const Plan& plan, std::error_code& ec) {
  for (const auto& [dir, mode] : plan.dirs)
    if (::mkdir((to / dir).c_str(), 0700) != 0) {
      ec = errno_code();
      return false;
    }
  return true;
}

void set_dir_modes(const fs::path& to, const Plan& plan) {
  for (auto it = plan.dirs.rbegin(); it != plan.dirs.rend(); ++it) ::chmod((to / it->first).c_str(), it->second);
}

// What the journal of a work folder says; none when it is there but cannot
// be read whole (or is no file of ours).
struct Journal {
  bool present = false;
  std::optional<Ident> new_id;
  std::vector<std::string> own;
  std::vector<std::pair<std::string, Ident>> moved;
  std::vector<Ident> inside;  // files that went inside a moved folder

  std::set<Ident> carried() const {
    std::set<Ident> out(inside.begin(), inside.end());
    for (const auto& m : moved) out.insert(m.second);
    return out;
  }
};

bool take_number(std::string_view& s, unsigned long long& v) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end == s.data()) return false;
  s.remove_prefix(static_cast<std::size_t>(end - s.data()));
  return true;
}

std::optional<Ident> take_ident(std::string_view& s) {
  unsigned long long dev = 0, ino = 0;
  if (!take_number(s, dev) || !s.starts_with(' ')) return std::nullopt;
  s.remove_prefix(1);
  if (!take_number(s, ino)) return std::nullopt;
  return Ident{static_cast<dev_t>(dev), static_cast<ino_t>(ino)};
}

std::optional<Journal> read_journal(const fs::path& run) {
  Journal j;
  const fs::path path = run / "journal";
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return j;
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  std::optional<std::string> text;
  try {
    text = util::read_regular_file(path, kJournalMax);
  } catch (const Error&) {
    return std::nullopt;
  }
  if (!text) return j;
  j.present = true;
  for (std::size_t at = 0; at < text->size();) {
    const auto end = text->find('\0', at);
    if (end == std::string::npos) break;  // cut short: what it announced never began
    std::string_view rec(text->data() + at, end - at);
    at = end + 1;
    if (rec.starts_with("new ")) {
      rec.remove_prefix(4);
      auto id = take_ident(rec);
      if (id && rec.empty()) j.new_id = id;
    } else if (rec.starts_with("own ")) {
      rec.remove_prefix(4);
      if (plain_rel(rec)) j.own.emplace_back(rec);
    } else if (rec.starts_with("moved ")) {
      rec.remove_prefix(6);
      auto id = take_ident(rec);
      if (id && rec.starts_with(' ') && plain_rel(rec.substr(1))) j.moved.emplace_back(std::string(rec.substr(1)), *id);
    } else if (rec.starts_with("inside ")) {
      rec.remove_prefix(7);
      auto id = take_ident(rec);
      if (id && rec.empty()) j.inside.push_back(*id);
    }
  }
  return j;
}

// Moves what the journal says was carried into `run/new` back into the live
// folder, each entry only while it is the one that moved; false when
// something could not go back (it then stays where it is).
bool put_back(const fs::path& run, const fs::path& live, const Journal& j) {
  const fs::path from = run / "new";
  std::map<std::string, std::set<Ident>> moved;
  for (const auto& [rel, id] : j.moved) moved[rel].insert(id);
  bool all = true;
  for (const auto& [rel, ids] : moved) {
    const fs::path e = from / rel;
    if (!real_dirs_to(from, rel)) continue;
    const auto now = ident_of(e);
    if (!now || !ids.count(*now)) continue;  // never moved, in place since the swap, or the new version's own
    std::error_code rc = make_parents(live, rel) ? rename_noreplace(e, live / rel) : errno_code(ENOTDIR);
    if (rc) {
      log::warn(kLog, "无法把 {} 放回 {}：{}", shown(e), shown(live), rc.message());
      all = false;
    }
  }
  return all;
}

// After the swap: what the old folder holds beyond its installation's own
// (written into the live folder while the upgrade carried) goes into the new
// live folder. The paths that could not are in `missed`; they stay.
void follow_into(const fs::path& old, const fs::path& live, const Journal& j, std::vector<std::string>& missed) {
  if (!is_real_dir(old)) return;
  const Owned own(j.own);
  const std::set<Ident> carried = j.carried();
  Planner planner(old, live, &carried);
  each_kept(old, own, "", [&](const std::string& rel, const struct stat& st) { planner.place(rel, st); });
  const Plan& plan = planner.plan;
  if (plan.moves.empty() && plan.replaces.empty() && plan.clashes.empty()) return;
  missed = plan.clashes;
  std::error_code ec;
  if (!is_real_dir(live) || !make_dirs(live, plan, ec)) {
    missed.insert(missed.end(), plan.moves.begin(), plan.moves.end());
    missed.insert(missed.end(), plan.replaces.begin(), plan.replaces.end());
    return;
  }
  for (const std::string& rel : plan.moves)
    if (rename_noreplace(old / rel, live / rel)) missed.push_back(rel);
  // Carried before and written again since: the later one is the extension's.
  for (const std::string& rel : plan.replaces)
    if (::rename((old / rel).c_str(), (live / rel).c_str()) != 0) missed.push_back(rel);
  set_dir_modes(live, plan);
}

// One work folder of an ended run, its extension's lock held.
util::Settled settle_run(const fs::path& root, const fs::path& run, const std::string& full) {
  const fs::path live = root / full;
  const auto journal = read_journal(run);
  if (!journal) {
    log::warn(kLog, "无法读取中断的操作留下的 {}，已保留", shown(run / "journal"));
    return util::Settled::Keep;
  }
  // Where the old installation is once the new one took its place.
  std::optional<fs::path> swapped_out;
  const util::AsideSettled aside = util::settle_aside(run / "old", live);
  if (aside.fate == util::AsideFate::Stuck) {
    log::warn(kLog, "无法把中断的操作留下的旧 extension 目录放回 {}：{}", shown(live), aside.error.message());
    return util::Settled::Keep;
  }
  if (aside.fate == util::AsideFate::PutBack) {
    log::info(kLog, "已把中断的操作留下的旧 extension 目录放回 {}", shown(live));
  } else if (aside.fate == util::AsideFate::Stale) {
    swapped_out = run / "old";
  } else if (journal->new_id && is_real_dir(live) && ident_of(live) == journal->new_id) {
    swapped_out = run / "new";
  }
  if (!swapped_out) return put_back(run, live, *journal) ? util::Settled::Clear : util::Settled::Keep;
  // Nothing was carried: the old folder is only what the change replaced.
  if (!journal->present) return util::Settled::Clear;
  std::vector<std::string> missed;
  follow_into(*swapped_out, live, *journal, missed);
  for (const auto& rel : missed)
    log::warn(kLog, "无法把 {} 放进 {}：新的 extension 目录在同一位置已有文件", shown(*swapped_out / rel), shown(live));
  return missed.empty() ? util::Settled::Clear : util::Settled::Keep;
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

// This run's work folder in the staging folder, its `target` written.
util::RunFolder make_run_folder(const fs::path& root, const std::string& full) {
  util::RunFolder run(staging_area(root));
  util::write_new_file(run.path() / "target", full, 0600);
  return run;
}

// Appends NUL-ended records to a journal, each written whole before what it
// announces happens.
class JournalWriter {
 public:
  explicit JournalWriter(const fs::path& path) : fd_(util::create_new_file(path, 0600, O_APPEND)) {}
  ~JournalWriter() {
    if (fd_ >= 0) ::close(fd_);
  }
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;
  explicit operator bool() const { return fd_ >= 0; }
  // 0, or the errno of the write that failed.
  int add(const std::string& record) { return add_ended(record + '\0'); }
  // Records already ended by NUL, written as they are.
  int add_ended(std::string_view records) { return util::write_all(fd_, records); }

 private:
  int fd_;
};

std::string ident_text(const Ident& id) {
  return fmt::format("{} {}", static_cast<unsigned long long>(id.dev), static_cast<unsigned long long>(id.ino));
}

// The identity of each file below `dir`, a folder that has just moved whole
// into the new one, where only this run writes: one the extension saves
// again in the live folder before the swap is then told from the new
// version's own file at that path, at any depth. 0, or the errno of a write.
int record_inside(JournalWriter& journal, const fs::path& dir) {
  constexpr std::size_t kBatch = std::size_t{64} << 10;
  std::string batch;
  std::vector<fs::path> todo{dir};
  while (!todo.empty()) {
    const fs::path at = std::move(todo.back());
    todo.pop_back();
    for (fs::path& e : util::dir_entries(at)) {
      struct stat st {};
      if (::lstat(e.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        todo.push_back(std::move(e));
        continue;
      }
      batch += "inside " + ident_text({st.st_dev, st.st_ino}) + '\0';
      if (batch.size() < kBatch) continue;
      if (int err = journal.add_ended(batch)) return err;
      batch.clear();
    }
  }
  return batch.empty() ? 0 : journal.add_ended(batch);
}

}  // namespace

std::vector<std::string> own_files(const std::string& full) {
  return {full, full + ".exe", full + ".tmp", full + ".exe.tmp", "manifest.toml", "manifest.toml.tmp"};
}

void recover_dead_runs(const fs::path& root, std::string_view held) {
  util::settle_ended_runs(staging_area(root), [&](const fs::path& run) {
    if (!of_this_version(run)) return util::Settled::Keep;
    const auto full = read_target(run);
    if (!full) return util::Settled::Clear;
    util::Settled out = util::Settled::Keep;  // its extension is busy: for a later run
    with_extension_lock(root, *full, held, [&] {
      out = settle_run(root, run, *full);
      return true;
    });
    return out;
  });
}

void recover_interrupted_changes() noexcept {
  try {
    recover_dead_runs(extensions_dir());
  } catch (...) {
    // No root, nothing of ours below it.
  }
}

void refuse_linked_folder(const fs::path& root, const std::string& full) {
  const fs::path dir = root / full;
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
  std::error_code ec;
  const fs::path to = fs::read_symlink(dir, ec);
  throw Error(fmt::format(
      "extension '{}' 的目录 {} 是符号链接（指向 {}）：升级会把其中保留的文件移出链接的目标，已中止，未做任何改动\n\n"
      "提示：把它换成普通目录后再升级，或加 --force 重装（只替换链接本身，不动它指向的目录）",
      full, shown(dir), shown(to)));
}

Staging::Staging(const fs::path& root, const std::string& full) : root_(root), final_(root / full), full_(full) {
  recover_dead_runs(root, full);
  try {
    run_ = make_run_folder(root, full);
  } catch (const Error& e) {
    throw Error::wrap("创建 extension 目录失败：" + shown(final_), e);
  }
  new_ = run_.path() / "new";
  step("staged");
}

Staging::~Staging() {
  if (!keep_ && !committed_ && carried_) {
    const auto journal = read_journal(run_.path());
    keep_ = !journal || !put_back(run_.path(), final_, *journal);
  }
  if (keep_) run_.keep();
  else run_.remove();
}

void Staging::create() {
  std::error_code ec;
  fs::create_directory(new_, ec);
  if (ec) throw Error("创建 extension 目录失败：" + shown(final_), {ec.message()});
}

void Staging::carry_over(const std::vector<std::string>& old_own) {
  refuse_linked_folder(root_, full_);
  if (!is_real_dir(final_)) return;
  // The whole carry is planned before anything moves: a path the new version
  // has itself fails the upgrade while nothing has changed.
  const Owned own(old_own);
  Planner planner(final_, new_, nullptr);
  each_kept(final_, own, "", [&](const std::string& rel, const struct stat& st) { planner.place(rel, st); });
  const Plan& plan = planner.plan;
  if (!plan.clashes.empty()) {
    const std::string& at = plan.clashes.front();
    throw Error("保留 extension 目录中的文件失败：" + shown(final_ / at),
                {fmt::format("新版本在同一位置有它自己的 {}", util::repair_utf8(at))});
  }
  const auto new_id = ident_of(new_);
  if (!new_id) throw Error("保留 extension 目录中的文件失败：" + shown(final_), {std::strerror(ENOENT)});
  JournalWriter journal(run_.path() / "journal");
  if (!journal) throw Error("保留 extension 目录中的文件失败：" + shown(final_), {std::strerror(errno)});
  carried_ = true;
  own_ = old_own;
  auto fail = [&](const fs::path& what, const std::string& why) {
    Error err("保留 extension 目录中的文件失败：" + shown(what), {why});
    const auto j = read_journal(run_.path());
    if (j && put_back(run_.path(), final_, *j)) carried_ = false;
    throw err;
  };
  auto record = [&](const std::string& rec) {
    if (int e = journal.add(rec)) fail(run_.path() / "journal", std::strerror(e));
  };
  record("new " + ident_text(*new_id));
  for (const std::string& p : old_own)
    if (plain_rel(p)) record("own " + p);
  std::error_code ec;
  if (!make_dirs(new_, plan, ec)) fail(new_, ec.message());
  for (const std::string& rel : plan.moves) {
    const auto id = ident_of(final_ / rel);
    if (!id) continue;  // removed by the extension meanwhile
    record("moved " + ident_text(*id) + " " + rel);
    if (auto rc = rename_noreplace(final_ / rel, new_ / rel)) fail(final_ / rel, rc.message());
    // Replaced between the look and the move: what moved is what counts.
    if (const auto now = ident_of(new_ / rel); now && *now != *id) record("moved " + ident_text(*now) + " " + rel);
    if (is_real_dir(new_ / rel))
      if (int e = record_inside(journal, new_ / rel)) fail(run_.path() / "journal", std::strerror(e));
    step("carried");
  }
  set_dir_modes(new_, plan);
}

void Staging::commit() {
  util::MoveCalls calls;
  calls.reached = [](util::SwapStep s) {
    if (s == util::SwapStep::MovedAside) step("moved-aside");
  };
  const util::SwapResult swap = util::swap_folder(new_, final_, run_.path() / "old", util::SwapMode::Replace, calls);
  if (!swap) {
    // The old folder could not come back: it waits in the work folder, kept
    // for a later run to put back.
    if (!swap.old_back) keep_ = true;
    if (swap.stage == util::SwapStage::In)
      throw Error("创建 extension 目录失败：" + shown(final_), {swap.error.message()});
    throw Error("删除旧 extension 目录失败：" + shown(final_), {swap.error.message()});
  }
  // Where the old folder is now: none, the new folder's former place after an
  // exchange, or aside where the file system cannot exchange.
  const fs::path old = swap.old.empty() ? run_.path() / "old" : swap.old;
  committed_ = true;
  step("swapped");
  if (!carried_) return;
  // What the extension wrote into its folder while the carry went on is in
  // the old folder now: it follows the rest.
  const auto journal = read_journal(run_.path());
  std::vector<std::string> missed;
  if (journal) follow_into(old, final_, *journal, missed);
  if (journal && missed.empty()) return;
  keep_ = true;
  const std::string first = missed.empty() ? std::string("journal") : missed.front();
  throw Error("保留 extension 目录中的文件失败：" + shown(final_ / first),
              {fmt::format("新的 extension 目录在同一位置已有文件；它留在 {}", shown(old / first))});
}

void remove_extension_folder(const fs::path& root, const std::string& full) {
  const fs::path dir = root / full;
  recover_dead_runs(root, full);
  util::RunFolder run;
  try {
    run = make_run_folder(root, full);
  } catch (const Error& e) {
    throw Error::wrap("删除 extension 目录失败：" + shown(dir), e);
  }
  step("staged");
  if (auto ec = util::move_folder(util::FolderMove::NoReplace, dir, run.path() / "drop", {}))
    throw Error("删除 extension 目录失败：" + shown(dir), {ec.message()});
  step("moved");
  run.remove();
}

}  // namespace quarn::cli::extension
