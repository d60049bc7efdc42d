/*
 * Prepares fetched skill files for the lock file and reports on their placement. SKILL.md is
 * stamped first, since the file list built afterwards records sizes from the content as it then
 * stands, while each sha stays the one that came with the download. The staged skills are then
 * placed through callbacks that print per-skill lines, and the resulting counts decide at the end
 * whether the run fails.
 */
#include "cli/commands/skill/steps.h"

#include <fmt/format.h>

#include <utility>

#include "cli/kit/kit.h"
#include "skills/frontmatter.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli::skill {

// Works on a separate rendered string and assigns it to `file.content` last, so a throw from any
// check leaves the content as fetched. `file.sha` is left alone on purpose: update compares
// freshly downloaded shas with the recorded ones, and a sha of the stamped text would not match an
// unchanged remote file.
void stamp_skill_md(skills::FetchedSkillFile& file, std::string_view host, std::string_view repo, std::string_view ref,
                    std::string_view skill_root, const std::optional<std::string>& pinned) {
  if (!util::is_valid_utf8(file.content)) throw Error("SKILL.md 不是合法 UTF-8", {"invalid utf-8 sequence"});
  auto fm = skills::parse_frontmatter(file.content);
  // The path recorded is built from the root: "skills/demo" becomes "skills/demo/SKILL.md". A root
  // with a trailing slash would give a double one.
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

// Size and sha can describe different bytes: a SKILL.md fetched at 100 bytes and stamped to 180 is
// listed with size 180 and its fetched sha. Order follows the input, and an empty input gives an
// empty list.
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

// The match is exact and relative to the skill's root, so "docs/SKILL.md" or "skill.md" does not
// count.
std::optional<std::string> skill_md_sha(const std::vector<skills::FetchedSkillFile>& files) {
  for (const auto& f : files)
    if (f.path == "SKILL.md") return f.sha;
  return std::nullopt;
}

namespace {

// The line of a skill passed over, its name one safe line on a terminal.
std::string passed_over_line(Context& ctx, const std::string& name, skills::EntryChange change) {
  const std::string shown = ctx.out().shown_line(name);
  switch (change) {
    case skills::EntryChange::Gone:
      return fmt::format("  ⚠ '{}' 已不在 lockfile 中（其间被 remove），不写回，跳过\n", shown);
    case skills::EntryChange::Appeared:
      return fmt::format("  ⚠ lockfile 中其间出现了 '{}' 的记录，不覆盖，跳过\n", shown);
    case skills::EntryChange::NotOurs:
      return fmt::format("  ⚠ lockfile 中的 '{}' 已不是 quarn entry（sourceType 不是 \"quarn\"），不写回，跳过\n",
                         shown);
    // Leaves the switch for the general line below, which also serves a value that none of the
    // cases name.
    case skills::EntryChange::Changed: break;
  }
  return fmt::format("  ⚠ lockfile 中 '{}' 的记录其间已被改动，不写回，跳过\n", shown);
}

}  // namespace

skills::PlacedCount place_and_report(Context& ctx, const std::filesystem::path& lock_path,
                                     const std::filesystem::path& base, std::vector<skills::PendingSkill>& pending,
                                     const std::vector<const skills::AgentSpec*>& agents, bool copy,
                                     std::string_view last_header,
                                     const std::function<void(const skills::PendingSkill&)>& placed) {
  // Holds the name of the latest header across callbacks. With `last_header` "b" and pending a, b,
  // both headers are printed, because "a" has come between; with b alone pending, none is. The
  // callbacks capture this local and `ctx` by reference, so they must not be kept beyond this
  // call.
  std::string shown(last_header);
  return skills::place_pending(
      lock_path, base, pending, agents, copy,
      {.starting =
           [&](const skills::PendingSkill& p) {
             if (shown != p.name) ctx.out().print("── {} ──\n", ctx.out().shown_line(p.name));
             shown = p.name;
           },
       .passed_over = [&](const skills::PendingSkill& p,
                          skills::EntryChange change) { ctx.out().print("{}", passed_over_line(ctx, p.name, change)); },
       .placed = placed});
}

// Callers print their summary first, since a nonzero `passed_over` throws here. Skills already
// placed are not undone.
void fail_if_passed_over(const skills::PlacedCount& placed, std::string_view done) {
  if (placed.passed_over > 0)
    throw Error(fmt::format("{} 个 skill 因其间 lockfile 中的记录有变动而跳过，未{}", placed.passed_over, done));
}

}  // namespace quarn::cli::skill
