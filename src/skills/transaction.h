#pragma once
// The second half of install and update: staged skills moved into place and
// recorded in the shared lock file, under its lock taken once. What is said
// about each skill is the command's to print.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/value.h"
#include "skills/agents.h"
#include "skills/installer.h"
#include "skills/lockfile.h"

namespace quarn::skills {

// A skill whose files are staged, with the entry it is to be recorded with
// and the entry of its name as this run read the lock file (none: no entry).
struct PendingSkill {
  std::string name;
  std::optional<json::Value> read;
  QuarnSkillEntry entry;
  AgentFolderPolicy policy;
  StagedSkill staged;
  std::size_t files = 0;
};

// The base's `.agents` folder, removed on the way out when this run made it
// (staging) and nothing else is in it: a refused or failed command leaves no
// trace of itself.
class MadeFolderGuard {
 public:
  explicit MadeFolderGuard(std::filesystem::path dir);
  ~MadeFolderGuard();
  MadeFolderGuard(const MadeFolderGuard&) = delete;
  MadeFolderGuard& operator=(const MadeFolderGuard&) = delete;

 private:
  std::filesystem::path dir_;
  bool made_ = false;
};

// How the entry of a skill's name is no longer as this run read it: another
// run or tool owns the skill now.
enum class EntryChange {
  Gone,      // read, and no longer there (removed meanwhile)
  Appeared,  // not read, and there now
  NotOurs,   // changed into another tool's entry
  Changed,   // changed in any member
};

// The change, or none when the entry is as `p` read it (`now`: the entry
// there now, or null).
std::optional<EntryChange> changed_meanwhile(const PendingSkill& p, const json::Value* now);

struct PlacedCount {
  std::size_t done = 0;
  std::size_t passed_over = 0;
  std::size_t files = 0;
};

// What place_pending says of each skill, in order: `starting` before its
// outcome, then `passed_over` or, once moved in, `placed`. Any may be empty.
struct PlaceReport {
  std::function<void(const PendingSkill&)> starting;
  std::function<void(const PendingSkill&, EntryChange)> passed_over;
  std::function<void(const PendingSkill&)> placed;
};

// Under the lock file's lock taken once: what runs killed half-way left is
// put right, the file is read afresh once, and a skill whose entry appeared,
// went or changed since this run read it is passed over (its staged files
// dropped). The rest are moved in one by one and the file is written once
// with their entries, refused before the first move (and, on a read, before
// the lock is taken) when it would outgrow what a read accepts. A failure
// part-way records only the skills placed before it, then is thrown. Every
// staged skill is used up.
PlacedCount place_pending(const std::filesystem::path& lock_path, const std::filesystem::path& base,
                          std::vector<PendingSkill>& pending, const std::vector<const AgentSpec*>& agents, bool copy,
                          const PlaceReport& report);

}  // namespace quarn::skills
