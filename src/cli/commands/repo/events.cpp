// quarnctl repo events
#include <cstdint>
#include <optional>
#include <string>

#include <ctime>

#include <fmt/format.h>

#include "api/ops/repositories.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

// Requests the event data of a repository for one day, or one hour of it, and reports only whether
// the request worked. The day and hour are joined into a slug for the API call, whose result is
// discarded. A not-found answer becomes two warnings and a normal return, while other failures go
// on to the caller.
struct EventsArgs {
  std::optional<std::string> repo;
  std::optional<std::string> date;
  std::optional<std::uint8_t> hour;
};

// The document that tracks endpoints the platform does not serve yet.
constexpr const char* kWatchList = "src/api/ops/UNAVAILABLE_ENDPOINTS.md";

// Uses the local time zone, so near midnight the day can differ from the UTC one. The
// ten-character date and its terminator fit in the buffer.
std::string today_local() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

void run(Context& ctx, const EventsArgs& a) {
  const std::string repo = a.repo ? *a.repo : ctx.repo();
  const std::string day = a.date ? *a.date : today_local();
  // The hour is appended without zero padding: hour 7 gives the day followed by "-7", not "-07".
  const std::string slug = a.hour ? fmt::format("{}-{}", day, static_cast<unsigned>(*a.hour)) : day;
  const auto& client = ctx.client();
  try {
    (void)api::get_repo_events(client, repo, slug);
  } catch (const api::ApiError& e) {
    // A 404 can arrive as its own error kind or as a plain HTTP status, so both forms are checked.
    const bool missing =
        e.is(api::ApiError::Kind::NotFound) || (e.is(api::ApiError::Kind::HttpStatus) && e.status() == 404);
    if (!missing) throw;
    ctx.err().print("⚠ repo events endpoint 当前在 QUARN 不可用（OpenAPI 已定义但实际返回 404）\n");
    ctx.err().print("⚠ 见 {} 跟踪；待上游修复后该命令将自动可用，无需 quarnctl 改动\n", kWatchList);
    return;
  }
  if (ctx.json()) ctx.err().print("动态数据已获取（JSON 模式暂不支持）\n");
  else ctx.err().print("动态数据已获取 ({})\n", day);
}

}  // namespace

Command events_command() {
  return Cmd<EventsArgs>("events", run)
      .section_("manage", 7)
      .about_("获取仓库动态")
      .arg(&EventsArgs::repo, repo_pos(kRepoPosShortHelp))
      .arg(&EventsArgs::date, opt("date", "DATE", "查询日期（格式：YYYY-MM-DD，默认今天）").short_('d'))
      .arg(&EventsArgs::hour, opt("hour", "HOUR", "指定小时").range(ValueType::U8, 0, 255));
}

}  // namespace quarn::cli::repo
