#pragma once
// Steps install and update share: stamping SKILL.md, the lock entry's file
// list, and what they print while the staged skills are put in place.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skills/agents.h"
#include "skills/fetcher.h"
#include "skills/lockfile.h"
#include "skills/transaction.h"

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

// skills::place_pending with the commands' lines: "── name ──" before a
// skill's first line (unless it was the header printed last, `last_header`),
// a line for each skill passed over, and `placed`'s own once one is in place.
skills::PlacedCount place_and_report(core::Context& ctx, const std::filesystem::path& lock_path,
                                     const std::filesystem::path& base, std::vector<skills::PendingSkill>& pending,
                                     const std::vector<const skills::AgentSpec*>& agents, bool copy,
                                     std::string_view last_header,
                                     const std::function<void(const skills::PendingSkill&)>& placed);

// After the summary: a run that passed over a skill it was asked for fails,
// naming how many were not `done` ("安装", "更新"). Throws quarn::Error.
void fail_if_passed_over(const skills::PlacedCount& placed, std::string_view done);

}  // namespace quarn::cli::skill
