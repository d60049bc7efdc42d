// quarnctl auth status: every token the program would use, per domain, each
// checked against the platform; fails when any of them does not work.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "cli/commands/auth/common.h"
#include "cli/kit/kit.h"
#include "util/text.h"

namespace quarn::cli::auth {
namespace {

using namespace defs;

// Both switches are off by default, so a plain run masks tokens and lists the inactive accounts as
// well.
struct StatusArgs {
  bool show_token = false;
  bool active = false;
};

// The marks are coloured only when standard error is a terminal; there the
// texts they hold, and every other part from outside (text()), are made one
// safe line first, and the lines go out through Output::styled.
struct Style {
  // Set once in run() from the error stream. While it is false, text() and styled() give back
  // their input unchanged.
  bool tty = false;
  std::string text(std::string_view s) const { return tty ? util::terminal_line(s) : std::string(s); }
  std::string styled(std::string_view s, std::string_view sgr) const {
    if (!tty) return std::string(s);
    // text() runs on the content alone, before the escape codes go round it, so it never sees the
    // codes added here.
    return fmt::format("\x1b[{}m{}\x1b[0m", sgr, text(s));
  }
  std::string ok() const { return styled("✓", "32"); }
  std::string failed() const { return styled("✗", "31"); }
  std::string em(std::string_view s) const { return styled(s, "1"); }
};

// Whole token only on request; otherwise never more than its first and last
// four characters.
std::string mask_token(const std::string& token, bool show) {
  // The caller's flag wins over length: with show set, even a short token comes back whole.
  if (show) return token;
  std::size_t n = util::char_count(token);
  // Showing eight characters of so short a token would leave four or fewer hidden, so nothing of
  // it is shown. The fixed mask does not give away the length either.
  if (n <= 12) return "****";
  // Tokens are ASCII; count by characters anyway so a multi-byte one is not cut.
  std::size_t i = 0;
  // Leaves i at the byte offset just after the fourth character. There are at least 13 characters
  // here, so neither walk can run past the end.
  for (std::size_t k = 0; k < 4; ++k) util::next_code_point(token, i);
  std::size_t j = 0;
  // Leaves j at the byte offset where the last four characters begin. For "abcdefghijklmnop" n is
  // 16, i is 4 and j is 12, which gives "abcd****mnop".
  for (std::size_t k = 0; k < n - 4; ++k) util::next_code_point(token, j);
  return token.substr(0, i) + "****" + token.substr(j);
}

// For the program's own Error the text comes from message(); any other exception falls back to
// what().
std::string error_text(const std::exception& e) {
  if (auto* q = dynamic_cast<const Error*>(&e)) return q->message();
  return e.what();
}

// Expects a non-negative number of seconds and rounds down. From an hour upwards two units are
// kept: 90000 gives "1d 1h" and 3725 gives "1h 2m". Below an hour only minutes remain, so 59 gives
// "0m".
std::string distance_text(std::int64_t d) {
  if (d >= 86400) return fmt::format("{}d {}h", d / 86400, (d % 86400) / 3600);
  if (d >= 3600) return fmt::format("{}h {}m", d / 3600, (d % 3600) / 60);
  return fmt::format("{}m", d / 60);
}

// Gives the local time of expiry plus its distance from now. None means there is nothing to show,
// and the caller then leaves the line out.
std::optional<std::string> expiry_text(std::int64_t expires_at, std::int64_t now) {
  // Zero and negative times count as no known expiry rather than as a date in or before 1970.
  if (expires_at < 1) return std::nullopt;
  std::time_t t = static_cast<std::time_t>(expires_at);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return std::nullopt;
  char buf[64];
  if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm) == 0) return std::nullopt;
  // A negative difference is negated before formatting, because distance_text works on sizes only.
  // A token that expires exactly now is still counted as ahead, with "0m".
  std::int64_t diff = expires_at - now;
  std::string dist =
      diff < 0 ? fmt::format("已过期 {}", distance_text(-diff)) : fmt::format("{} 后", distance_text(diff));
  return fmt::format("{} ({})", buf, dist);
}

// The hosts to report: --domain alone, else every stored host, with the
// default host first when QUARN_TOKEN is set (even to the empty text, but only
// as valid text).
std::vector<std::string> hosts_to_report(const Context& ctx, const core::Config& cfg) {
  std::vector<std::string> hosts;
  // A domain named by the user is returned even when nothing is stored for it; run() then decides
  // whether there is anything to report.
  if (auto& d = ctx.domain_option()) {
    hosts.push_back(*d);
    return hosts;
  }
  for (auto& [host, _] : cfg.auth) hosts.push_back(host);
  // A token from the environment needs no stored login, so without this step the default host
  // could be missing from the report.
  if (const char* general = std::getenv("QUARN_TOKEN"); general && util::is_valid_utf8(general)) {
    std::string def = ::quarn::build::default_domain;
    bool present = false;
    for (auto& h : hosts) present = present || h == def;
    // Only an absent default host is inserted at the front; one that is already stored keeps its
    // place.
    if (!present) hosts.insert(hosts.begin(), def);
  }
  return hosts;
}

// For each host the environment token is reported first, then the stored accounts. A bad token is
// printed and noted in failed, and the loop goes on, so one failure does not hide the state of the
// others. All report lines go to standard error.
void run(Context& ctx, const StatusArgs& args) {
  const core::Config& cfg = ctx.config();
  util::Output& err = ctx.err();
  const Style st{err.is_terminal()};
  std::vector<std::string> hosts = hosts_to_report(ctx, cfg);
  // Having no login at all is a normal result here: the hint is printed and the command ends
  // without an error.
  if (hosts.empty()) {
    err.print("未登录到任何 QUARN 域名。\n");
    err.print("运行 `quarnctl auth login` 登录，或设置环境变量 QUARN_TOKEN。\n");
    return;
  }

  bool failed = false;
  // Read once, so every expiry in the report is measured against the same moment.
  std::int64_t now = core::now_unix_secs();
  for (std::size_t hi = 0; hi < hosts.size(); ++hi) {
    const std::string& host = hosts[hi];
    if (hi > 0) err.print("\n");
    // Holds the name of the variable that applies to this host, not the token; the value is read
    // from the environment below.
    auto var = core::env_token_for_domain(host);
    auto accounts = core::list_accounts(host, cfg);
    if (!var && accounts.empty()) continue;
    err.styled(st.em(host) + "\n");
    bool printed = false;

    if (var) {
      printed = true;
      const char* raw = std::getenv(var->c_str());
      std::string value = raw ? raw : "";
      // A variable that is unset or empty by now gives no token to check, so it counts as a
      // failure without a request.
      if (value.empty()) {
        err.styled("  {} 环境变量 {} 不可读\n", st.failed(), st.text(*var));
        failed = true;
      } else {
        try {
          // Throws when the token does not work, which leads to the catch block below. The success
          // lines are printed only after it has returned.
          std::string user = check_token_user(host, value);
          err.styled("  {} 使用环境变量 {} 登录到 {}，账号 {}\n", st.ok(), st.text(*var), st.text(host), st.em(user));
          err.styled("  - Active account: {} ({})\n", st.em("true"),
                     st.tty ? "\x1b[38;5;8m由环境变量提供\x1b[39m" : "由环境变量提供");
          err.styled("  - Token: {}\n", st.em(mask_token(value, args.show_token)));
        } catch (const std::exception& e) {
          err.styled("  {} 无法使用环境变量 {} 登录到 {}\n", st.failed(), st.text(*var), st.text(host));
          err.styled("  - Active account: {}\n", st.em("true"));
          err.print("  - 错误: {}\n", error_text(e));
          err.styled("  - Token: {}\n", st.em(mask_token(value, args.show_token)));
          failed = true;
        }
      }
    }

    std::vector<core::AccountInfo> shown;
    // An environment token is itself the active login, so with --active no stored account is
    // listed beside it.
    if (args.active) {
      if (!var)
        for (auto& acc : accounts)
          if (acc.active) shown.push_back(acc);
    } else {
      // Two passes put the active account first and keep the stored order among the rest.
      for (auto& acc : accounts)
        if (acc.active) shown.push_back(acc);
      for (auto& acc : accounts)
        if (!acc.active) shown.push_back(acc);
    }

    for (auto& acc : shown) {
      // The blank line separates entries and is also needed between the environment block and the
      // first stored account.
      if (printed) err.print("\n");
      printed = true;
      std::string active = st.em(acc.active ? "true" : "false");
      // Shared by the two failures that a new login or a logout can settle. It refers to the
      // current acc and is called only within the same iteration.
      auto relogin = [&] {
        err.styled("  - 重新登录: {}\n", st.em("quarnctl auth login"));
        err.styled("  - 删除该账号: {}\n", st.em(fmt::format("quarnctl auth logout -u {}", acc.name)));
      };
      auto outcome = core::read_account_token(host, acc.name, cfg);
      // A token that could not be read is kept apart from one that was not found: the first has a
      // source and a message to show.
      if (outcome.is_failed()) {
        err.styled("  {} 无法读取 {} 账号 {} ({})\n", st.failed(), st.text(host), st.em(acc.name),
                   st.text(outcome.failure->source.display()));
        err.styled("  - Active account: {}\n", active);
        err.print("  - 错误: {}\n", outcome.failure->message);
        relogin();
        failed = true;
        continue;
      }
      if (outcome.is_not_found()) {
        err.styled("  {} 找不到账号 {} 的详细信息\n", st.failed(), st.em(acc.name));
        failed = true;
        continue;
      }
      // Both results without a token have left the iteration above, so value is set here.
      const core::StoredToken& stored = *outcome.value;
      std::string src = stored.source.display();
      try {
        std::string user = check_token_user(host, stored.token);
        // An empty name from the check is replaced by the stored one, so the line still says which
        // account is meant.
        if (user.empty()) user = acc.name;
        err.styled("  {} 已登录到 {}，账号 {} ({})\n", st.ok(), st.text(host), st.em(user), st.text(src));
        err.styled("  - Active account: {}\n", active);
        err.styled("  - Token: {}\n", st.em(mask_token(stored.token, args.show_token)));
        std::string kind = !stored.is_oauth     ? "PAT"
                           : stored.has_refresh ? "OAuth (可静默刷新)"
                                                : "OAuth (无 refresh_token)";
        err.styled("  - 登录方式: {}\n", st.em(kind));
        // The expiry is shown for OAuth logins only, and left out when expiry_text has nothing to
        // give.
        if (stored.is_oauth)
          if (auto exp = expiry_text(stored.expires_at, now)) err.styled("  - Token 过期: {}\n", st.em(*exp));
        // The token works but is not the one in use, since the environment variable comes before
        // the active account.
        if (var && acc.active) err.styled("  {} 该账号的 token 已被环境变量覆盖\n", st.tty ? "\x1b[33m!\x1b[0m" : "!");
      } catch (const std::exception& e) {
        err.styled("  {} 无法登录到 {} 账号 {} ({})\n", st.failed(), st.text(host), st.em(acc.name), st.text(src));
        err.styled("  - Active account: {}\n", active);
        err.print("  - 错误: {}\n", error_text(e));
        err.styled("  - Token: {}\n", st.em(mask_token(stored.token, args.show_token)));
        relogin();
        failed = true;
      }
    }
  }
  // Thrown only after every host has been reported, so the command fails with the full report
  // already printed.
  if (failed) throw Error("一个或多个账号认证失败");
}

}  // namespace

Command status_command() {
  return Cmd<StatusArgs>("status", run)
      .section_("all", 2)
      .about_("查看当前认证状态")
      .arg(&StatusArgs::show_token, flag("show-token", "显示完整 token（默认掩码）").short_('t'))
      .arg(&StatusArgs::active, flag("active", "只显示当前 active 账号").short_('a'));
}

}  // namespace quarn::cli::auth
