#include "skills/transaction.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <utility>

namespace quarn::skills {

MadeFolderGuard::MadeFolderGuard(std::filesystem::path dir) : dir_(std::move(dir)) {
  struct stat st {};
  made_ = ::lstat(dir_.c_str(), &st) != 0 && errno == ENOENT;
}

MadeFolderGuard::~MadeFolderGuard() {
  if (made_) ::rmdir(dir_.c_str());  // fails, and so keeps it, when anything is in it
}

std::optional<EntryChange> changed_meanwhile(const PendingSkill& p, const json::Value* now) {
  if (p.read && !now) return EntryChange::Gone;
  if (!p.read && now) return EntryChange::Appeared;
  if (!p.read || *p.read == *now) return std::nullopt;
  return is_own_skill_entry(*now) ? EntryChange::Changed : EntryChange::NotOurs;
}

namespace {

const json::Value* entry_in(const Lockfile& lock, const std::string& name) {
  auto it = lock.skills.find(name);
  return it == lock.skills.end() ? nullptr : &it->second;
}

}  // namespace

PlacedCount place_pending(const std::filesystem::path& lock_path, const std::filesystem::path& base,
                          std::vector<PendingSkill>& pending, const std::vector<const AgentSpec*>& agents, bool copy,
                          const PlaceReport& report) {
  PlacedCount count;
  // Used up however this ends.
  struct DropAll {
    std::vector<PendingSkill>& pending;
    ~DropAll() {
      for (auto& p : pending) p.staged.drop();
    }
  } drop_all{pending};
  if (pending.empty()) return count;
  // A write the file's content would refuse is refused on a read before the
  // lock is taken, so that the refused run makes no file, not even the
  // lock's; checked again under the lock on the file as it is then.
  {
    Lockfile read = read_lockfile(lock_path);
    for (const auto& p : pending)
      if (!changed_meanwhile(p, entry_in(read, p.name))) serialize_skill_entry(read, p.name, p.entry);
    check_lockfile_fits(lock_path, read);
  }
  // Held only for the moves and the write, never across a download: another
  // run waits for it a bounded time.
  LockfileLock held(lock_path);
  recover_staging(base);
  Lockfile now = read_lockfile(lock_path);

  std::vector<PendingSkill*> go;
  for (auto& p : pending) {
    if (auto change = changed_meanwhile(p, entry_in(now, p.name))) {
      if (report.starting) report.starting(p);
      if (report.passed_over) report.passed_over(p, *change);
      p.staged.drop();
      ++count.passed_over;
      continue;
    }
    go.push_back(&p);
  }
  if (go.empty()) return count;
  // The file as it would be written with every entry, checked before the first move.
  for (const auto* p : go) serialize_skill_entry(now, p->name, p->entry);
  check_lockfile_fits(lock_path, now);
  now = {};

  std::vector<const PendingSkill*> done;
  std::exception_ptr failure;
  for (auto* p : go) {
    try {
      if (report.starting) report.starting(*p);
      (void)install_staged(p->staged, agents, copy, p->policy);
    } catch (...) {
      failure = std::current_exception();
      break;
    }
    if (report.placed) report.placed(*p);
    done.push_back(p);
    ++count.done;
    count.files += p->files;
  }
  for (auto* p : go) p->staged.drop();
  if (!done.empty())
    update_lockfile(held, [&](Lockfile& l) {
      for (const auto* p : done) serialize_skill_entry(l, p->name, p->entry);
      return true;
    });
  if (failure) std::rethrow_exception(failure);
  return count;
}

}  // namespace quarn::skills
