#pragma once
// The skill lock file shared with other skill tools (~/.agents/.skill-lock.json).
// Only entries whose sourceType is "quarn" are this program's; every other
// entry, and every top-level member besides version and skills, is carried
// through reads and writes untouched.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace quarn::skills {

inline constexpr std::uint32_t kLockfileVersion = 3;

QUARN_RECORD(FileEntry, "FileEntry", (path, "path", json::Required<std::string>),
             (sha, "sha", json::Required<std::string>), (size, "size", json::Required<std::int64_t>));

QUARN_RECORD(QuarnSkillEntry, "QuarnSkillEntry", (source, "source", json::Required<std::string>),
             (sourceType, "sourceType", json::Required<std::string>),
             (sourceUrl, "sourceUrl", json::Required<std::string>), (host, "host", json::Required<std::string>),
             (ref, "ref", json::Required<std::string>), (skillRoot, "skillRoot", json::Required<std::string>),
             (skillPath, "skillPath", json::Required<std::string>), (skillFileSha, "skillFileSha", std::string),
             (files, "files", json::Required<std::vector<FileEntry>>),
             (installedAt, "installedAt", json::Required<std::string>),
             (updatedAt, "updatedAt", json::Required<std::string>),
             (installedAgents, "installedAgents", json::Required<std::vector<std::string>>),
             (installMode, "installMode", json::Required<std::string>), (pinnedRef, "pinnedRef", std::string));

struct Lockfile {
  std::uint32_t version = kLockfileVersion;
  std::map<std::string, json::Value> skills;  // by name, in byte order
  // Top-level members other tools keep there, in the order read.
  std::vector<std::pair<std::string, json::Value>> others;
};

// QUARN_SKILL_LOCKFILE (trimmed) or ~/.agents/.skill-lock.json. Throws quarn::Error.
std::filesystem::path lockfile_path();

// An absent file reads as version 3 with no skills. Throws quarn::Error.
Lockfile read_lockfile(const std::filesystem::path& path);
// The text the file gets: indented, no newline after the closing brace.
std::string render_lockfile(const Lockfile& lock);
// Through a temporary file and a rename, under the shared lock helper.
void write_lockfile(const std::filesystem::path& path, const Lockfile& lock);

bool is_own_skill_entry(const json::Value& v);
// The own entries in name order, as raw values.
std::vector<std::pair<std::string, const json::Value*>> own_skill_pairs(const Lockfile& lock);
// The own entries that decode, in name order; one that does not is skipped
// with a warning and stays in the file.
std::vector<std::pair<std::string, QuarnSkillEntry>> own_skill_entries(const Lockfile& lock);
// Throws json::JsonError (a member missing or of the wrong type).
QuarnSkillEntry deserialize_skill_entry(const json::Value& v);
// Stores the entry under `name`, replacing any earlier value.
void serialize_skill_entry(Lockfile& lock, const std::string& name, const QuarnSkillEntry& entry);

// The current UTC time as the lock file writes it: "+00:00" offset, a
// fraction of 3, 6 or 9 digits, none when it is zero.
std::string lock_timestamp_now();

}  // namespace quarn::skills
