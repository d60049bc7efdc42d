#include "cli/commands/skill/steps.h"

#include <fmt/format.h>

#include <system_error>

#include "skills/frontmatter.h"
#include "skills/installer.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli::skill {

void stamp_skill_md(skills::FetchedSkillFile& file, std::string_view host, std::string_view repo, std::string_view ref,
                    std::string_view skill_root, const std::optional<std::string>& pinned) {
  if (!util::is_valid_utf8(file.content)) throw Error("SKILL.md 不是合法 UTF-8", {"invalid utf-8 sequence"});
  auto fm = skills::parse_frontmatter(file.content);
  skills::inject_frontmatter_metadata(fm.yaml, host, repo, ref, fmt::format("{}/SKILL.md", skill_root), pinned);
  file.content = skills::render_frontmatter(fm);
}

std::vector<skills::FileEntry> file_entries(const std::vector<skills::FetchedSkillFile>& files) {
  std::vector<skills::FileEntry> out;
  out.reserve(files.size());
  for (const auto& f : files) {
    skills::FileEntry e;
    e.path = f.path;
    e.sha = f.sha;
    e.size = static_cast<std::int64_t>(f.content.size());
    out.push_back(std::move(e));
  }
  return out;
}

std::optional<std::string> skill_md_sha(const std::vector<skills::FetchedSkillFile>& files) {
  for (const auto& f : files)
    if (f.path == "SKILL.md") return f.sha;
  return std::nullopt;
}

void undo_partial_install(const std::filesystem::path& base, std::string_view name,
                          const std::vector<const skills::AgentSpec*>& agents) {
  namespace fs = std::filesystem;
  const fs::path canonical = skills::canonical_skill_dir(base, name);
  for (const auto* a : agents) {
    fs::path dir = skills::agent_skill_dir(base, *a, name);
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(dir, ec))) continue;
    if (fs::read_symlink(dir, ec) == canonical) fs::remove(dir, ec);
  }
  (void)skills::remove_installed_path(canonical);
}

}  // namespace quarn::cli::skill
