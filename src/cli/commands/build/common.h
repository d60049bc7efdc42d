#pragma once
// Arguments several build commands share, and the status icon and duration
// text that the status, stage, list and watch output have in common.
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::build {

inline Arg sn_pos(const char* help = "构建号") { return defs::pos("sn", "SN", help).required_(); }
inline Arg pipeline_pos() { return defs::pos("pipeline_id", "PIPELINE_ID", "流水线 ID").required_(); }

// ASCII-case-insensitive equality of status words.
bool status_is(std::string_view status, std::string_view word);

// "✓", "✗", "⦸", "⊝", "▶" or "·" for a build, pipeline or stage status.
std::string build_status_icon(std::string_view status);

// Milliseconds as "-", "{}s", "{}m {:02}s" or "{}h {:02}m".
std::string format_build_duration(std::int64_t ms);

// success, error, failed, cancel, cancelled, canceled (any ASCII case).
bool is_final_build_state(std::string_view status);

}  // namespace quarn::cli::build

namespace quarn::api {
struct ApiClient;
}

namespace quarn::cli::build {

// The full SHA of a commit reference: 40 hexadecimal characters unchanged,
// anything else looked up in the client's default repository.
std::string resolve_commit_sha(const api::ApiClient& client, const std::string& ref);

}  // namespace quarn::cli::build

#include <chrono>

namespace quarn::cli::build {

// A pause of the build commands: `normal`, unless the environment variable
// `env` holds a whole number of milliseconds (tests shorten the pauses so
// that only one of them runs in real time).
std::chrono::milliseconds pause_length(const char* env, std::chrono::milliseconds normal);

}  // namespace quarn::cli::build
