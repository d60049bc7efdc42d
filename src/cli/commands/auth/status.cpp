// auth status: every token the program would use, per domain, each checked
// against the platform; fails when any of them does not work.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "api/client/error.h"
#include "build_info.h"
#include "cli/commands/auth/args.h"
#include "cli/commands/auth/common.h"
#include "core/config.h"
#include "core/context.h"
#include "core/token.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli::auth_detail {

bool stderr_is_tty() { return ::isatty(STDERR_FILENO) == 1; }

namespace {
std::string styled(std::string_view text, std::string_view sgr) {
  if (!stderr_is_tty()) return std::string(text);
  return fmt::format("\x1b[{}m{}\x1b[0m", sgr, text);
}
}  // namespace

std::string mark_ok() { return styled("✓", "32"); }
std::string mark_failed() { return styled("✗", "31"); }
std::string emphasize(std::string_view s) { return styled(s, "1"); }

// Whole token only on request; otherwise never more than its first and last
// four characters.
std::string mask_token(const std::string& token, bool show) {
  if (show) return token;
  std::size_t n = util::char_count(token);
  if (n <= 12) return "****";
  // Tokens are ASCII; count by characters anyway so a multi-byte one is not cut.
  std::size_t i = 0, start_end = 0;
  for (std::size_t k = 0; k < 4; ++k) util::next_code_point(token, i);
  start_end = i;
  std::size_t j = 0, skip = n - 4;
  for (std::size_t k = 0; k < skip; ++k) util::next_code_point(token, j);
  return token.substr(0, start_end) + "****" + token.substr(j);
}

std::string error_text(const std::exception& e) {
  if (auto* q = dynamic_cast<const Error*>(&e)) return q->message();
  return e.what();
}

std::string distance_text(int64_t d) {
  if (d >= 86400) return fmt::format("{}d {}h", d / 86400, (d % 86400) / 3600);
  if (d >= 3600) return fmt::format("{}h {}m", d / 3600, (d % 3600) / 60);
  return fmt::format("{}m", d / 60);
}

std::optional<std::string> expiry_text(int64_t expires_at, int64_t now) {
  if (expires_at < 1) return std::nullopt;
  std::time_t t = static_cast<std::time_t>(expires_at);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return std::nullopt;
  char buf[64];
  if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm) == 0) return std::nullopt;
  int64_t diff = expires_at - now;
  std::string dist = diff < 0 ? fmt::format("已过期 {}", distance_text(-diff)) : fmt::format("{} 后", distance_text(diff));
  return fmt::format("{} ({})", buf, dist);
}

void run_auth_status(core::Context& ctx, const auth::StatusArgs& args) {
  const core::Config& cfg = ctx.config();
  std::vector<std::string> hosts;
  if (auto& d = ctx.domain_option()) {
    hosts.push_back(*d);
  } else {
    for (auto& [host, _] : cfg.auth) hosts.push_back(host);
    // Set, even to the empty text, but only as valid text.
    if (const char* general = std::getenv("QUARN_TOKEN"); general && util::is_valid_utf8(general)) {
      std::string def = ::quarn::build::default_domain;
      bool present = false;
      for (auto& h : hosts) present = present || h == def;
      if (!present) hosts.insert(hosts.begin(), def);
    }
  }
  if (hosts.empty()) {
    err("未登录到任何 QUARN 域名。\n");
    err("运行 `quarnctl auth login` 登录，或设置环境变量 QUARN_TOKEN。\n");
    return;
  }

  bool failed = false;
  int64_t now = core::now_unix_secs();
  for (std::size_t hi = 0; hi < hosts.size(); ++hi) {
    const std::string& host = hosts[hi];
    if (hi > 0) err("\n");
    auto var = core::env_token_for_domain(host);
    auto accounts = core::list_accounts(host, cfg);
    if (!var && accounts.empty()) continue;
    err(emphasize(host) + "\n");
    bool printed = false;

    if (var) {
      printed = true;
      const char* raw = std::getenv(var->c_str());
      std::string value = raw ? raw : "";
      if (value.empty()) {
        err(fmt::format("  {} 环境变量 {} 不可读\n", mark_failed(), *var));
        failed = true;
      } else {
        try {
          std::string user = check_token_user(host, value);
          err(fmt::format("  {} 使用环境变量 {} 登录到 {}，账号 {}\n", mark_ok(), *var, host, emphasize(user)));
          err(fmt::format("  - Active account: {} ({})\n", emphasize("true"),
                          stderr_is_tty() ? "\x1b[38;5;8m由环境变量提供\x1b[39m" : "由环境变量提供"));
          err(fmt::format("  - Token: {}\n", emphasize(mask_token(value, args.show_token))));
        } catch (const std::exception& e) {
          err(fmt::format("  {} 无法使用环境变量 {} 登录到 {}\n", mark_failed(), *var, host));
          err(fmt::format("  - Active account: {}\n", emphasize("true")));
          err(fmt::format("  - 错误: {}\n", error_text(e)));
          err(fmt::format("  - Token: {}\n", emphasize(mask_token(value, args.show_token))));
          failed = true;
        }
      }
    }

    std::vector<core::AccountInfo> shown;
    if (args.active) {
      if (!var)
        for (auto& acc : accounts)
          if (acc.active) shown.push_back(acc);
    } else {
      for (auto& acc : accounts)
        if (acc.active) shown.push_back(acc);
      for (auto& acc : accounts)
        if (!acc.active) shown.push_back(acc);
    }

    for (auto& acc : shown) {
      if (printed) err("\n");
      printed = true;
      std::string active = emphasize(acc.active ? "true" : "false");
      auto relogin = [&] {
        err(fmt::format("  - 重新登录: {}\n", emphasize("quarnctl auth login")));
        err(fmt::format("  - 删除该账号: {}\n", emphasize(fmt::format("quarnctl auth logout -u {}", acc.name))));
      };
      auto outcome = core::read_account_token(host, acc.name, cfg);
      if (outcome.is_failed()) {
        err(fmt::format("  {} 无法读取 {} 账号 {} ({})\n", mark_failed(), host, emphasize(acc.name),
                        outcome.failure->source.display()));
        err(fmt::format("  - Active account: {}\n", active));
        err(fmt::format("  - 错误: {}\n", outcome.failure->message));
        relogin();
        failed = true;
        continue;
      }
      if (outcome.is_not_found()) {
        err(fmt::format("  {} 找不到账号 {} 的详细信息\n", mark_failed(), emphasize(acc.name)));
        failed = true;
        continue;
      }
      const core::StoredToken& st = *outcome.value;
      std::string src = st.source.display();
      try {
        std::string user = check_token_user(host, st.token);
        if (user.empty()) user = acc.name;
        err(fmt::format("  {} 已登录到 {}，账号 {} ({})\n", mark_ok(), host, emphasize(user), src));
        err(fmt::format("  - Active account: {}\n", active));
        err(fmt::format("  - Token: {}\n", emphasize(mask_token(st.token, args.show_token))));
        std::string kind = !st.is_oauth ? "PAT" : st.has_refresh ? "OAuth (可静默刷新)" : "OAuth (无 refresh_token)";
        err(fmt::format("  - 登录方式: {}\n", emphasize(kind)));
        if (st.is_oauth)
          if (auto exp = expiry_text(st.expires_at, now)) err(fmt::format("  - Token 过期: {}\n", emphasize(*exp)));
        if (var && acc.active)
          err(fmt::format("  {} 该账号的 token 已被环境变量覆盖\n", stderr_is_tty() ? "\x1b[33m!\x1b[0m" : "!"));
      } catch (const std::exception& e) {
        err(fmt::format("  {} 无法登录到 {} 账号 {} ({})\n", mark_failed(), host, emphasize(acc.name), src));
        err(fmt::format("  - Active account: {}\n", active));
        err(fmt::format("  - 错误: {}\n", error_text(e)));
        err(fmt::format("  - Token: {}\n", emphasize(mask_token(st.token, args.show_token))));
        relogin();
        failed = true;
      }
    }
  }
  if (failed) throw Error("一个或多个账号认证失败");
}

}  // namespace quarn::cli::auth_detail
