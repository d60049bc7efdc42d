#include "cli/commands/skill/steps.h"

#include <fmt/format.h>

#include <utility>

#include "skills/frontmatter.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli::skill {

void stamp_skill_md(skills::FetchedSkillFile& file, std::string_view host, std::string_view repo, std::string_view ref,
                    std::string_view skill_root, const std::optional<std::string>& pinned) {
  if (!util::is_valid_utf8(file.content)) throw Error("SKILL.md 不是合法 UTF-8", {"invalid utf-8 sequence"});
  auto fm = skills::parse_frontmatter(file.content);
  skills::inject_frontmatter_metadata(fm.yaml, host, repo, ref, fmt::format("{}/SKILL.md", skill_root), pinned);
  std::string stamped = skills::render_frontmatter(fm);
  // The file written is the stamped one: it is held to the bound a fetched
  // file is, in the download's words.
  if (stamped.size() > skills::kMaxFileBytes)
    throw Error(
        fmt::format("文件 '{}' 大小 {} bytes > 上限 {} bytes (5 MB)\n\n提示：超大文件可能是图片 / "
                    "二进制资源；考虑用 LFS 或拆分内容",
                    file.path, stamped.size(), skills::kMaxFileBytes));
  file.content = std::move(stamped);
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

}  // namespace quarn::cli::skill
