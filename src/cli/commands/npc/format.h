#pragma once
// Day bounds of the npc queries and the cell texts of their tables.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace quarn::core {
class Context;
}

namespace quarn::cli::npc {

struct QueryArgs;

// "YYYY-MM-DDT00:00:00Z" (start) or "...T23:59:59Z" (end); none stays none.
// Throws "日期 `{}` 格式无效，应为 YYYY-MM-DD" for a text that is no real date.
std::optional<std::string> parse_day_bound(const std::optional<std::string>& date, bool start);
// (start_time, end_time) of --since and --until; --since is checked first.
std::pair<std::optional<std::string>, std::optional<std::string>> resolve_day_range(const QueryArgs& q);

std::string format_optional_time(const std::optional<std::string>& t);
std::string format_either_or_dash(const std::optional<std::string>& a, const std::optional<std::string>& b);
std::string format_optional_text(const std::optional<std::string>& t);
std::string format_optional_iid(std::optional<std::int64_t> iid);
std::string format_short_sha(const std::optional<std::string>& sha);
// The text as standard output shows a field (one safe line on a terminal), for
// what is cut before it goes into a table.
std::optional<std::string> shown(const core::Context& ctx, const std::optional<std::string>& text);
// 0 dispatched, 1 ignored, 2 failed, any other code in decimal; none "-".
std::string format_action_status(std::optional<std::int64_t> status);

}  // namespace quarn::cli::npc
