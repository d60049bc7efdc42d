/*
 * Turns the status words and millisecond counts of builds into what the terminal shows, and
 * decides when a build has ended. Status checks go through status_is, so ASCII letter case doesn't
 * matter. An unknown word gets a neutral icon and counts as not ended.
 */
#include "cli/commands/build/common.h"

#include <initializer_list>

#include <fmt/format.h>

namespace quarn::cli::build {

bool status_is(std::string_view status, std::string_view word) {
  if (status.size() != word.size()) return false;
  for (std::size_t i = 0; i < status.size(); ++i) {
    char a = status[i], b = word[i];
    // Folds ASCII letters only, independent of locale; other bytes must match exactly.
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

namespace {
bool any_of(std::string_view s, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (status_is(s, w)) return true;
  return false;
}
}  // namespace

std::string build_status_icon(std::string_view status) {
  if (any_of(status, {"success", "ok"})) return "✓";
  if (any_of(status, {"error", "failed", "fail"})) return "✗";
  if (any_of(status, {"cancel", "cancelled", "canceled"})) return "⦸";
  if (any_of(status, {"skipped", "skip"})) return "⊝";
  if (any_of(status, {"running", "pending", "waiting"})) return "▶";
  return "·";
}

// Units are truncated, not rounded: 500 gives "0s", 59999 "59s", 61000 "1m 01s" and 3661000 "1h
// 01m". Zero and negatives give "-".
std::string format_build_duration(std::int64_t ms) {
  if (ms <= 0) return "-";
  if (ms < 60000) return fmt::format("{}s", ms / 1000);
  if (ms < 3600000) return fmt::format("{}m {:02}s", ms / 60000, (ms / 1000) % 60);
  return fmt::format("{}h {:02}m", ms / 3600000, (ms / 60000) % 60);
}

// Narrower than the icon groups: "ok", "fail" and "skipped" have icons but aren't final here.
bool is_final_build_state(std::string_view status) {
  return any_of(status, {"success", "error", "failed", "cancel", "cancelled", "canceled"});
}

}  // namespace quarn::cli::build
