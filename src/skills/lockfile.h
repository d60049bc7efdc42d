#pragma once
// The skill lock file shared with other skill tools (~/.agents/.skill-lock.json).
// Only entries whose sourceType is "quarn" are this program's; every other
// entry, and every top-level member besides version and skills, is carried
// through reads and writes untouched.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/record.h"
#include "json/value.h"
#include "util/file_lock.h"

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
  // Top-level members other tools keep there, in the order read: the key and
  // the value as written.
  std::vector<std::pair<std::string, std::string>> others;
  // Each skills member as written in the file: its key, and its value. A
  // value still equal to what its text reads as goes back with that text
  // (laid out anew, but every key, string and number as the other tool wrote
  // it).
  struct Written {
    std::string key;
    std::string value;
  };
  std::map<std::string, Written> written;
};

// QUARN_SKILL_LOCKFILE (trimmed) or ~/.agents/.skill-lock.json. Throws quarn::Error.
std::filesystem::path lockfile_path();

// An absent file reads as version 3 with no skills. A lone surrogate escape
// (which other tools' writers emit) reads as U+FFFD and is written back as
// written. Throws quarn::Error.
Lockfile read_lockfile(const std::filesystem::path& path);
// The text the file gets: indented, no newline after the closing brace.
std::string render_lockfile(const Lockfile& lock);
// Through a temporary file and a rename, under the file's lock.
void write_lockfile(const std::filesystem::path& path, const Lockfile& lock);

// The lock of the lock file ("<path>.lock"): runs of this program that change
// the file (or the skill folders it records) take turns. Creates the file's
// folder when missing. Once held, makes sure a write of the file can land
// (no loop of links, the folder a link leads to exists and takes a new file,
// the file is writable), so that a command fails before its first change
// rather than after the skill folders changed. Throws quarn::Error.
class LockfileLock {
 public:
  explicit LockfileLock(std::filesystem::path path);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  util::FileLock lock_;
};

// Read, change and write under the held lock: the file is read afresh (so
// what another run or tool wrote since this command began is kept), `change`
// edits it and says whether there is anything to write. Other tools do not
// take the lock: when one replaces the file before it is written, `change`
// runs again on the new content. Text equal to the file's is not written.
void update_lockfile(const LockfileLock& held, const std::function<bool(Lockfile&)>& change);

// What LockfileLock checks once held, without taking the lock or making
// anything: for a command to find out before its first download (and first
// change) that its write could not land. Throws quarn::Error.
void check_lockfile_writable(const std::filesystem::path& path);

// Whether `lock`, written, stays within what a read of the file accepts;
// throws the error a write of it would (the reader's bound as its cause).
// A command checks this under the lock, before its first change.
void check_lockfile_fits(const std::filesystem::path& path, const Lockfile& lock);

bool is_own_skill_entry(const json::Value& v);
// Whether a name read from the file may name a skill folder
// (is_plain_skill_name); warns and says no when it may not.
bool usable_recorded_name(std::string_view name);
// The own entries in name order, as raw values. An entry whose name is not
// usable is skipped: the file is shared, and such a name would lead out of
// the skills folder.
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
