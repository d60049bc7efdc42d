#include "cli/commands/skill/steps.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <utility>

#include "cli/kit/kit.h"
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

void check_lock_writable(const std::filesystem::path& lock_path) { skills::check_lockfile_writable(lock_path); }

MadeFolderGuard::MadeFolderGuard(std::filesystem::path dir) : dir_(std::move(dir)) {
  struct stat st {};
  made_ = ::lstat(dir_.c_str(), &st) != 0 && errno == ENOENT;
}

MadeFolderGuard::~MadeFolderGuard() {
  if (made_) ::rmdir(dir_.c_str());  // fails, and so keeps it, when anything is in it
}

namespace {

// The line of a skill whose entry is not as this run read it, or none.
std::optional<std::string> changed_meanwhile(Context& ctx, const PendingSkill& p, const json::Value* now) {
  const std::string name = ctx.out().shown_line(p.name);
  if (p.read && !now) return fmt::format("  ⚠ '{}' 已不在 lockfile 中（其间被 remove），不写回，跳过\n", name);
  if (!p.read && now) return fmt::format("  ⚠ lockfile 中其间出现了 '{}' 的记录，不覆盖，跳过\n", name);
  if (!p.read || *p.read == *now) return std::nullopt;
  if (!skills::is_own_skill_entry(*now))
    return fmt::format("  ⚠ lockfile 中的 '{}' 已不是 quarn entry（sourceType 不是 \"quarn\"），不写回，跳过\n", name);
  return fmt::format("  ⚠ lockfile 中 '{}' 的记录其间已被改动，不写回，跳过\n", name);
}

}  // namespace

PlacedCount place_pending(Context& ctx, const std::filesystem::path& lock_path, const std::filesystem::path& base,
                          std::vector<PendingSkill>& pending, const std::vector<const skills::AgentSpec*>& agents,
                          bool copy, std::string_view last_header,
                          const std::function<void(const PendingSkill&)>& placed) {
  PlacedCount count;
  if (pending.empty()) return count;
  // A write the file's content would refuse is refused on a read before the
  // lock is taken, so that the refused run makes no file, not even the
  // lock's; checked again under the lock on the file as it is then.
  {
    skills::Lockfile read = skills::read_lockfile(lock_path);
    for (const auto& p : pending) {
      auto it = read.skills.find(p.name);
      if (!changed_meanwhile(ctx, p, it == read.skills.end() ? nullptr : &it->second))
        skills::serialize_skill_entry(read, p.name, p.entry);
    }
    skills::check_lockfile_fits(lock_path, read);
  }
  // Held only for the moves and the write, never across a download: another
  // run waits for it a bounded time.
  skills::LockfileLock held(lock_path);
  skills::recover_staging(base);
  skills::Lockfile now = skills::read_lockfile(lock_path);

  std::string_view shown = last_header;
  auto header = [&](const PendingSkill& p) {
    if (shown != p.name) ctx.out().print("── {} ──\n", ctx.out().shown_line(p.name));
    shown = p.name;
  };
  std::vector<PendingSkill*> go;
  for (auto& p : pending) {
    auto it = now.skills.find(p.name);
    if (auto line = changed_meanwhile(ctx, p, it == now.skills.end() ? nullptr : &it->second)) {
      header(p);
      ctx.out().print("{}", *line);
      p.staged.drop();
      ++count.passed_over;
      continue;
    }
    go.push_back(&p);
  }
  if (go.empty()) return count;
  // The file as it would be written with every entry, checked before the first move.
  for (const auto* p : go) skills::serialize_skill_entry(now, p->name, p->entry);
  skills::check_lockfile_fits(lock_path, now);
  now = {};

  std::vector<const PendingSkill*> done;
  std::exception_ptr failure;
  for (auto* p : go) {
    try {
      header(*p);
      (void)skills::install_staged(p->staged, agents, copy, p->policy);
    } catch (...) {
      failure = std::current_exception();
      break;
    }
    placed(*p);
    done.push_back(p);
    ++count.done;
    count.files += p->files;
  }
  for (auto* p : go) p->staged.drop();
  if (!done.empty())
    skills::update_lockfile(held, [&](skills::Lockfile& l) {
      for (const auto* p : done) skills::serialize_skill_entry(l, p->name, p->entry);
      return true;
    });
  if (failure) std::rethrow_exception(failure);
  return count;
}

}  // namespace quarn::cli::skill
