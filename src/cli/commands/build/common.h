#pragma once
// What the build commands share: arguments, the status icon and duration text
// of the status, stage, list and watch output, commit resolution.
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/kit/def_helpers.h"

namespace quarn::api {
struct ApiClient;
}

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
