#pragma once
// The extension state file `<root>/state.toml`: when the background upgrade
// check last ran, each extension's latest tag, and the queued notices that
// the next ordinary run prints once.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarn::util {
class Output;
}

namespace quarn::cli::extension {

struct Updates {
  std::optional<std::string> last_check_at;  // RFC 3339 text, kept unparsed
  std::vector<std::string> pending_notices;
};

struct ExtensionState {
  std::optional<std::string> last_latest_tag;
  std::optional<std::string> last_check_at;
};

struct ExtensionStateFile {
  Updates updates;
  std::map<std::string, ExtensionState> extensions;  // key: "quarn-<name>", byte order
};

std::filesystem::path extension_state_path();

// What is read of the state file at most: this program writes there a time,
// a tag per extension and a notice per upgrade found, some kilobytes; a
// larger file is refused unread.
inline constexpr std::size_t kExtensionStateMax = 4 << 20;

// Defaults when the file does not exist. Throws quarn::Error ("读取 state 失败：…",
// "解析 state TOML 失败：…") otherwise, a file over kExtensionStateMax among them.
ExtensionStateFile read_extension_state();
// The TOML text written for a state (tables and keys in their fixed order).
std::string serialize_extension_state(const ExtensionStateFile& state);
ExtensionStateFile parse_extension_state(const std::string& text, const std::filesystem::path& path);
// Through `state.toml.tmp` and a rename, creating the folder. Throws quarn::Error.
void write_extension_state(const ExtensionStateFile& state);

// QUARN_NO_EXTENSION_NOTICE non-empty, else CI non-empty.
bool extension_notice_disabled();

// Prints the queued notices on `err` (made terminal-safe there: they hold
// server text) with the hint line once, and clears them in the file; never
// fails. The read, the clearing and the write-back happen under the state
// file's lock, so two runs cannot both show the same notices nor drop one
// that the background check queued meanwhile. Nothing is created when no
// notice waits.
void print_pending_notices(util::Output& err);
// The same on the process's standard error.
void print_pending_notices();

// Whether a check last started at `last_check_at` is due at `now` (Unix
// seconds): never checked, an unreadable time, or more than a day ago.
bool upgrade_check_due(const std::optional<std::string>& last_check_at, std::int64_t now);

// At most once a day: stamps `updates.last_check_at` (under the state file's
// lock, so two runs cannot both start it), then starts this program detached
// as `ext _check-upgrades` (util::spawn_detached; in-process tests replace the
// start through util/test_seams.h) and returns at once. Never fails, never waits.
void check_if_needed_detached();

// Reads the state, lets `change` edit it and writes it back, all under the
// state file's lock. Throws quarn::Error.
void update_extension_state(const std::function<void(ExtensionStateFile&)>& change);

}  // namespace quarn::cli::extension
