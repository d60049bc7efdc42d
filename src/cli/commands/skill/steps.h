#pragma once
// Steps install and update share: stamping SKILL.md and the lock entry's
// file list.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skills/fetcher.h"
#include "skills/lockfile.h"

namespace quarn::cli::skill {

// Stamps the origin into SKILL.md's front matter in place; the stamped file
// may hold no more than a fetched file may. Throws quarn::Error.
void stamp_skill_md(skills::FetchedSkillFile& file, std::string_view host, std::string_view repo, std::string_view ref,
                    std::string_view skill_root, const std::optional<std::string>& pinned);

// One item per file as written; the sha of SKILL.md, when there is one.
std::vector<skills::FileEntry> file_entries(const std::vector<skills::FetchedSkillFile>& files);
std::optional<std::string> skill_md_sha(const std::vector<skills::FetchedSkillFile>& files);

}  // namespace quarn::cli::skill
