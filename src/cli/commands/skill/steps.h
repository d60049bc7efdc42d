#pragma once
// Steps install and update share: stamping SKILL.md, the lock entry's file
// list, and putting the staged skills in place with their entries.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "skills/fetcher.h"
#include "skills/installer.h"
#include "skills/lockfile.h"

namespace quarn::core {
class Context;
}

namespace quarn::cli::skill {

// Stamps the origin into SKILL.md's front matter in place; the stamped file
// may hold no more than a fetched file may. Throws quarn::Error.
void stamp_skill_md(skills::FetchedSkillFile& file, std::string_view host, std::string_view repo, std::string_view ref,
                    std::string_view skill_root, const std::optional<std::string>& pinned);

// One item per file as written; the sha of SKILL.md, when there is one.
std::vector<skills::FileEntry> file_entries(const std::vector<skills::FetchedSkillFile>& files);
std::optional<std::string> skill_md_sha(const std::vector<skills::FetchedSkillFile>& files);

// A skill whose files are staged, with the entry it is to be recorded with
// and the entry of its name as this run read the lock file (none: no entry).
struct PendingSkill {
  std::string name;
  std::optional<json::Value> read;
  skills::QuarnSkillEntry entry;
  skills::AgentFolderPolicy policy;
  skills::StagedSkill staged;
  std::size_t files = 0;
};

// Before the first change: whether a write of the lock file can land (a
// loop of links, a read-only file), found out as the write would, so that no
// download is staged for nothing. Makes nothing.
void check_lock_writable(const std::filesystem::path& lock_path);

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

struct PlacedCount {
  std::size_t done = 0;
  std::size_t passed_over = 0;
  std::size_t files = 0;
};

// The second half of install and update, under the lock file's lock taken
// once: what runs killed half-way left is put right, the file is read afresh
// once, and a skill whose entry appeared, went or changed in any member since
// this run read it is passed over with a line of its own (another run or tool
// owns it now). The rest are moved in one by one, `placed` printing each
// one's lines, and the file is written once with their entries, refused
// before the first move when it would outgrow what a read accepts. A failure
// part-way still records the skills placed before it, then is thrown.
// `last_header` names the skill whose "── name ──" line was printed last.
PlacedCount place_pending(core::Context& ctx, const std::filesystem::path& lock_path, const std::filesystem::path& base,
                          std::vector<PendingSkill>& pending, const std::vector<const skills::AgentSpec*>& agents,
                          bool copy, std::string_view last_header,
                          const std::function<void(const PendingSkill&)>& placed);

}  // namespace quarn::cli::skill
