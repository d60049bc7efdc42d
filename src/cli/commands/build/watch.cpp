// quarnctl build watch
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "api/ops/build.h"
#include "cli/commands/build/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "cli/kit/value_enums.h"
#include "core/jq.h"
#include "json/writer.h"
#include "tui/style.h"
#include "util/pause.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct WatchArgs {
  std::string sn;
  // Seconds between polls; 0 is accepted but runs as 1.
  std::uint64_t interval = 5;
  // Seconds until the watch gives up. The deadline is tested before each request, so 0 can end the
  // watch without a single poll.
  std::uint64_t max_wait = 7200;
  bool exit_status = false;
};

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Seconds as milliseconds, saturating instead of overflowing.
milliseconds seconds_ms(std::uint64_t s) {
  // Dividing first keeps the product below within int64: the cap is 9223372036854775 seconds, so a
  // larger s gives 9223372036854775000 ms.
  constexpr std::uint64_t cap = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / 1000;
  return milliseconds(static_cast<std::int64_t>(std::min(s, cap) * 1000));
}

// Measured on the steady clock, so a change of the system time does not affect it.
std::int64_t elapsed_ms(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// On a terminal each poll overwrites the line before; elsewhere (a log, a
// pipe) no cursor control is written and each poll is a line of its own.
void clear_status_line(Context& ctx) {
  if (!ctx.err().is_terminal()) return;
  // The carriage return goes back to column one and the escape sequence erases the whole line, so
  // a shorter status leaves no tail of a longer one.
  ctx.err().raw("\r\x1b[2K");
  ctx.err().flush();
}

void run(Context& ctx, const WatchArgs& a) {
  const auto& client = ctx.client();
  const auto start = Clock::now();
  // An interval of 0 would poll without any pause, so it becomes one second.
  const milliseconds interval = seconds_ms(a.interval == 0 ? 1 : a.interval);
  const milliseconds max_wait = seconds_ms(a.max_wait);
  const bool json = ctx.json();
  const bool terminal = ctx.err().is_terminal();
  if (!json) ctx.err().print("Watching {} (interval={}s, max-wait={}s)\n", a.sn, a.interval, a.max_wait);
  for (;;) {
    // The test is strict: a round that starts exactly at the limit still polls.
    if (Clock::now() - start > max_wait) {
      if (!json && terminal) {
        // The last status line has no line break on a terminal, so it is erased before the error
        // is reported.
        clear_status_line(ctx);
        ctx.err().print("\n");
      }
      throw Error(
          fmt::format("等待超时（已等待 {}），构建 {} 仍未进入终态", format_build_duration(elapsed_ms(start)), a.sn));
    }
    api::BuildStatusResult res;
    try {
      res = api::get_build_status(client, client.repo, a.sn);
    } catch (const Error& e) {
      if (!json && terminal) {
        clear_status_line(ctx);
        ctx.err().print("\n");
      }
      // One failed query ends the watch; there is no retry. The wrapped error keeps the cause and
      // adds which build was asked about.
      throw Error::wrap(fmt::format("查询构建 {} 状态失败", a.sn), e);
    }
    const std::string s = res.status.value_or("?");
    const std::string icon = build_status_icon(s);
    // At least 1, so a first poll answered within a millisecond does not report 0.
    const std::int64_t e = std::max<std::int64_t>(1, elapsed_ms(start));
    const bool final = is_final_build_state(s);
    if (json) {
      // Each poll gives one compact object on a line of its own, so a consumer can read the stream
      // line by line. The jq filter is applied to each object separately.
      json::Value line(
          json::Object{{"elapsed_ms", json::Value(e)}, {"sn", json::Value(a.sn)}, {"status", json::Value(s)}});
      if (ctx.jq()) line = core::apply_jq(line, *ctx.jq());
      ctx.out().raw(json::write_compact(line) + "\n");
      // Flushed per poll, since buffered output would reach a pipe's reader late.
      ctx.out().flush();
    } else {
      clear_status_line(ctx);
      // The line is redrawn in place: the server's state stays on it.
      ctx.err().styled("{} {} {} {}", icon, ctx.err().shown_line(a.sn), tui::colorize_status(ctx.err().shown_line(s)),
                       tui::paint_dim(fmt::format("(已等 {})", format_build_duration(e))));
      // On a terminal the cursor stays on the line so that the next clear_status_line can erase
      // it.
      if (!terminal) ctx.err().print("\n");
      ctx.err().flush();
    }
    // Progress went to standard error; the closing summary goes to standard output and survives a
    // redirect of the former.
    if (final) {
      if (!json) {
        clear_status_line(ctx);
        ctx.out().styled("{} 构建 {} 已结束: {} (总耗时 {})\n", icon, ctx.out().shown_line(a.sn),
                         tui::colorize_status(ctx.out().shown_line(s)), format_build_duration(e));
      }
      // This holds in JSON mode too. Without the flag, any final state ends the command normally,
      // a failed build included.
      if (a.exit_status && !status_is(s, "success")) throw ExitStatus{1};
      return;
    }
    // Never sleep past the deadline: the next round then times out at once.
    const auto left = max_wait - std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    // With 3 s left and an interval of 5 s the pause is 3001 ms; the extra millisecond carries the
    // clock past the strict test above. A deadline already passed gives a negative value, which is
    // clamped to 0.
    util::pause_for(util::Wait::WatchPoll, std::clamp(left + milliseconds(1), milliseconds(0), interval));
  }
}

}  // namespace

// The defaults are stated twice, as the initial values in WatchArgs and as the default texts here,
// and the two must agree.
Command watch_command() {
  return Cmd<WatchArgs>("watch", run)
      .section_("core", 6)
      .about_("Polling 构建状态直到终态")
      .arg(&WatchArgs::sn, sn_pos())
      .arg(&WatchArgs::interval, opt("interval", "INTERVAL", "Polling 间隔（秒），默认 5")
                                     .short_('i')
                                     .range(ValueType::U64, 0, UINT64_MAX)
                                     .default_(default_text(DefaultConst::U64_5)))
      .arg(&WatchArgs::max_wait, opt("max-wait", "MAX_WAIT", "最大等待时长（秒），默认 7200 = 2 小时")
                                     .range(ValueType::U64, 0, UINT64_MAX)
                                     .default_(default_text(DefaultConst::U64_7200)))
      .arg(&WatchArgs::exit_status, flag("exit-status", "终态时退出码用构建退出状态：success 0，其他 1"));
}

}  // namespace quarn::cli::build
