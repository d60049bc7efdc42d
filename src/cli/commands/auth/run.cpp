// auth group: login (token or device flow), logout, switch, token, refresh,
// and the dispatch to status and the git credential helper.
#include <charconv>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "api/client/client.h"
#include "api/client/error.h"
#include "api/records/account.h"
#include "build_info.h"
#include "cli/commands/auth/args.h"
#include "cli/commands/auth/common.h"
#include "cli/handlers.h"
#include "core/config.h"
#include "core/context.h"
#include "core/oauth.h"
#include "core/token.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli {

namespace qapi = ::quarn::api;

namespace auth_detail {

// Asks the API who owns the client's token. Errors pass through untouched, and the login paths
// below rely on catching them as ApiError.
qapi::User current_user(const qapi::ApiClient& client) {
  return qapi::get_json<qapi::User>(client, client.base_url + "/user");
}

// Builds a client for the domain with the given token and returns the username behind it. It
// catches nothing, so the caller sees the ApiError itself, without the prefix that
// login_with_token adds.
std::string check_token_user(const std::string& domain, const std::string& token) {
  auto client = qapi::create_api_client(fmt::format("https://api.{}/", domain), fmt::format("https://{}/", domain),
                                       token, "");
  return current_user(client).username;
}

}  // namespace auth_detail

namespace {

using namespace auth_detail;

// Reads to the end of the input, not just one line, and keeps line breaks; login_with_token trims
// them. Empty input is returned as an empty string and rejected there.
std::string read_stdin_text() {
  std::string data{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  // Reaching the end of the input is normal and does not set bad(); only a real read error does.
  if (std::cin.bad()) throw Error("读取标准输入失败");
  if (!util::is_valid_utf8(data)) throw Error("stream did not contain valid UTF-8");
  return data;
}

// Returns nothing only when the input ends before any character. A last line without a newline
// still counts as a line, and a carriage return before the newline stays in the text.
std::optional<std::string> read_stdin_line() {
  std::string line;
  if (!std::getline(std::cin, line)) {
    if (std::cin.bad()) throw Error("读取标准输入失败");
    return std::nullopt;
  }
  return line;
}

// The domain of logout and switch: only --domain or the built-in default.
std::string plain_domain(core::Context& ctx) {
  if (auto& d = ctx.domain_option()) return *d;
  return ::quarn::build::default_domain;
}

// Prints nothing when the secret did not go to the config file. The keyring warning appears only
// for an unrequested fallback; with insecure set, plaintext was asked for and the plain wording is
// used.
void plaintext_storage_notice(const core::StoreOutcome& outcome, bool insecure) {
  if (!outcome.in_config) return;
  if (insecure || !outcome.fallback)
    err("⚠ 认证信息已明文保存到 ~/.quarn/config.toml\n");
  else
    err("⚠ keyring 不可用，认证信息已回退为明文保存到 ~/.quarn/config.toml\n");
}

// Trims, verifies and then stores a personal access token. The order matters: a failed
// verification throws before store_login, so no saved account changes.
void login_with_token(const std::string& raw, const std::string& domain, bool insecure, bool skip_verify) {
  std::string token(util::trim_unicode_space(raw));
  // Tested after trimming, so a lone newline from standard input counts as empty.
  if (token.empty()) throw Error("Token 不能为空");
  auto client = qapi::create_api_client(fmt::format("https://api.{}/", domain), fmt::format("https://{}/", domain),
                                       token, "");
  std::string account;
  if (skip_verify) {
    err("⚠ 已跳过 Token 验证（--skip-verify）\n");
    // The user query is what supplies the name, so skipping it leaves only this fixed one, shared
    // by all unverified logins of a domain.
    account = "scoped-token";
  } else {
    err("正在验证 Token...\n");
    // Only ApiError is given the message prefix; other exceptions leave the function unchanged.
    try {
      account = current_user(client).username;
    } catch (const qapi::ApiError& e) {
      throw Error(fmt::format("Token 验证失败：{}", e.message()));
    }
  }
  auto outcome = core::store_login(domain, account, token, insecure);
  plaintext_storage_notice(outcome, insecure);
  err(fmt::format("✓ 已登录为 {} ({})\n", account, domain));
}

// Uses one of three sources in a fixed order: the token argument, standard input, or the device
// flow. Each ends in a stored login, after which the environment warning is printed if it applies.
void run_login(core::Context& ctx, const auth::LoginArgs& a) {
  std::string domain = ctx.domain();
  auto env_var = core::env_token_for_domain(domain);
  if (a.token) {
    login_with_token(*a.token, domain, a.insecure_storage, a.skip_verify);
  } else if (a.with_token) {
    // Passes false for skip_verify, so a token read from standard input is verified whatever the
    // flag says.
    login_with_token(read_stdin_text(), domain, a.insecure_storage, false);
  } else {
    auto token = core::run_device_flow(domain, a.client_id);
    // The account name is still unknown after the device flow, so the fresh access token is used
    // for the user query before anything is stored.
    auto client = qapi::create_api_client(fmt::format("https://api.{}/", domain),
                                         fmt::format("https://{}/", domain), token.access_token, "");
    std::string account;
    try {
      account = current_user(client).username;
    } catch (const qapi::ApiError& e) {
      throw Error(fmt::format("Token 校验失败：{}", e.message()));
    }
    // Access token, refresh token and expiry are kept together, because run_refresh later needs
    // the refresh token from this same blob.
    core::OAuthSecretBlob blob;
    blob.access_token = token.access_token;
    blob.refresh_token = token.refresh_token;
    blob.expires_at = core::expires_at_from(token.expires_in.value);
    auto outcome = core::store_oauth_login(domain, blob, account, a.insecure_storage);
    plaintext_storage_notice(outcome, a.insecure_storage);
    err(fmt::format("✓ 已登录为 {} ({})\n", account, domain));
  }
  // Reached only after a successful login, since each failure above throws. The account is saved,
  // but the variable goes on taking precedence.
  if (env_var) {
    err(fmt::format("⚠ 环境变量 {} 仍生效，优先级高于本地 keyring；本次保存的账号在 unset 该环境变量后才会生效。\n",
                    *env_var));
    err(fmt::format("  {}\n", unset_hint(*env_var)));
  }
}

// Removes the named account, or the active one when no name is given. A missing account is
// reported as a message and not as an error, so the command ends normally.
void run_logout(core::Context& ctx, const auth::LogoutArgs& a) {
  std::string domain = plain_domain(ctx);
  // The environment check applies only without a name: that token is not in any store, so there is
  // nothing to remove. A named account is looked up in the stores regardless.
  if (!a.user) {
    if (auto var = core::env_token_for_domain(domain)) {
      err(fmt::format("Token 来自环境变量 {}，无法通过 CLI 移除\n", *var));
      err(fmt::format("{}\n", unset_hint(*var)));
      return;
    }
  }
  core::Config cfg = core::config_load();
  std::optional<std::string> name = a.user;
  std::optional<core::AccountAuth> found;
  bool was_active = false;
  // If the host has no entry, found stays empty and control falls to the messages at the end.
  if (const core::HostAuth* host = core::find_host_auth(cfg, domain)) {
    auto active = core::active_account(*host);
    if (!name) name = active;
    if (name) found = core::account_auth(*host, *name);
    // Must be computed before remove_login, after which the active account may be another one. It
    // decides whether the message mentions the switch.
    was_active = name && active && *active == *name;
  }
  if (found) {
    // The flag tells remove_login whether the secret is held in the config file or elsewhere, as
    // recorded in the entry.
    auto removed = core::remove_login(cfg, domain, *name, found->storage == core::TokenStorage::Config);
    if (removed) {
      if (was_active && removed->new_active)
        err(fmt::format("✓ 已退出 {} ({})，当前账号已切换为 {}\n", removed->removed, domain, *removed->new_active));
      else
        err(fmt::format("✓ 已退出 {} ({})\n", removed->removed, domain));
      return;
    }
  }
  // Also reached when remove_login returns nothing. The accounts are listed only to tell a missing
  // active account from a domain with no login.
  if (a.user) {
    err(fmt::format("未找到账号 {} ({})\n", *a.user, domain));
  } else if (!core::list_accounts(domain, cfg).empty()) {
    err(fmt::format("未找到可退出的激活账号 ({})\n", domain));
  } else {
    err(fmt::format("未登录 ({})\n", domain));
  }
}

// Picks a target by name, by being the only account, or from a menu, then makes it active once its
// secret proves readable. The config is saved last, so a failure on the way leaves the active
// account unchanged.
void run_switch(core::Context& ctx, const auth::SwitchArgs& a) {
  std::string domain = plain_domain(ctx);
  // An environment token takes precedence over saved accounts, so a switch would have no visible
  // effect; it is refused before any prompt.
  if (auto var = core::env_token_for_domain(domain))
    throw Error(fmt::format("当前正在使用环境变量 {} 进行认证。\n若要切换本地保存的账号，请先清除该环境变量。\n{}", *var,
                            unset_hint(*var)));
  auto accounts = core::list_accounts(domain, ctx.config());
  if (accounts.empty()) throw Error(fmt::format("当前域名没有已保存的登录账号：{}", domain));
  std::optional<std::string> current;
  for (auto& acc : accounts)
    if (acc.active) current = acc.name;

  std::string target;
  // A name from the command line is not checked against the list here; an unknown one fails at the
  // end with the available names.
  if (a.username) {
    target = *a.username;
  } else if (accounts.size() == 1) {
    target = accounts.front().name;
  } else {
    std::string menu = "请选择要切换的账号：\n";
    for (std::size_t i = 0; i < accounts.size(); ++i)
      menu += fmt::format("  {}. {} [{}]{}\n", i + 1, accounts[i].name, accounts[i].in_config ? "config" : "keyring",
                          accounts[i].active ? " (当前)" : "");
    err(menu);
    err("请输入编号或用户名: ");
    // End of input and a blank line both become an empty string and so the same error.
    std::string input(util::trim_unicode_space(read_stdin_line().value_or("")));
    if (input.empty()) throw Error("未选择任何账号");
    // Reads the input first as a menu position. With three accounts, "+02" loses its sign, parses
    // as 2 and gives index 1, the second account. "7" is out of range, so index stays empty and
    // the input is tried as a name. An account whose name is itself a small number is thus hidden
    // by the position.
    std::optional<std::size_t> index;
    {
      std::string_view digits = input;
      if (digits.starts_with("+")) digits.remove_prefix(1);
      // Starts false for empty text, so a lone "+" is no number and is tried as a name.
      bool numeric = !digits.empty();
      for (char c : digits) numeric = numeric && c >= '0' && c <= '9';
      // Leading zeros are allowed; a number beyond 64 bits is no number.
      std::uint64_t n = 0;
      if (numeric) {
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The second condition demands that every character was used; an overflow is reported
        // through ec.
        numeric = ec == std::errc() && p == digits.data() + digits.size();
      }
      if (numeric) {
        // Zero is taken as 1, which also keeps the unsigned n - 1 below from wrapping round.
        if (n == 0) n = 1;
        if (n <= accounts.size()) index = static_cast<std::size_t>(n - 1);
      }
    }
    if (index) {
      target = accounts[*index].name;
    } else {
      bool match = false;
      // Names must match exactly, including case; the menu accepts no prefixes.
      for (auto& acc : accounts) match = match || acc.name == input;
      if (!match) throw Error(fmt::format("无效的账号选择：{}", input));
      target = input;
    }
  }

  // Nothing is loaded or written when the target is already active, and its secret is not checked
  // either.
  if (current && *current == target) {
    err(fmt::format("当前已使用账号 {} ({})\n", target, domain));
    return;
  }

  // Loads a separate, modifiable config, because the one from ctx was only used for listing and
  // this one is changed and saved.
  core::Config cfg = core::config_load();
  core::HostAuth* host = core::find_host_auth(cfg, domain);
  if (host) {
    // Makes sure the secret can be read before the account becomes active, so a switch does not
    // end on a login without a token. For the keyring only success counts; the value is dropped.
    if (auto found = core::account_auth(*host, target)) {
      if (found->storage == core::TokenStorage::Config) {
        if (!found->token || found->token->empty())
          throw Error(fmt::format("无法切换到 {}：配置文件中未找到可用 token", target));
      } else {
        auto secret = core::keyring_get_with_timeout(core::keyring_service_name(domain), target);
        if (!secret) throw Error(fmt::format("无法切换到 {}：{}", target, secret.error().text()));
      }
    }
    // Must run before the lookup in users, which relies on the migrated layout. Its changes reach
    // the disk only if the target is found, as config_save sits inside that branch.
    core::migrate_legacy_login(*host);
    if (host->users.contains(target)) {
      host->user = target;
      core::config_save(cfg);
      err(fmt::format("✓ 已切换到 {} ({})\n", target, domain));
      return;
    }
  }
  // Reached when the host has no entry or the target is not among its users; listing the names
  // lets the user correct a typing error.
  std::vector<std::string> names;
  for (auto& acc : accounts) names.push_back(acc.name);
  throw Error(fmt::format("未找到账号 {}。可用账号：{}", target, fmt::join(names, ", ")));
}

// Turns the two failure states into errors, so a returned token is present and callers need no
// check. "Not found" and "found but unreadable" get separate messages.
core::StoredToken read_named_token(const std::string& domain, const std::string& name, const core::Config& cfg) {
  auto outcome = core::read_account_token(domain, name, cfg);
  if (outcome.is_not_found()) throw Error(fmt::format("未找到账号 {} ({})", name, domain));
  if (outcome.is_failed()) throw Error(fmt::format("账号 {} ({}) 不可用：{}", name, domain, outcome.failure->message));
  return *outcome.value;
}

// With a user, the saved token of that account is read; without one, client_token chooses for the
// domain. A missing token throws before any output, so a script never captures an error text as a
// token.
void run_token(core::Context& ctx, const auth::TokenArgs& a) {
  std::string domain = ctx.domain();
  std::string token;
  if (a.user) {
    token = read_named_token(domain, *a.user, ctx.config()).token;
  } else {
    auto t = core::client_token(domain, ctx.config());
    if (!t) throw Error(fmt::format("未登录 {}，运行 `quarnctl auth login` 登录", domain));
    token = *t;
  }
  std::string line = token + "\n";
  // Only the token and a newline go to standard output, which lets the command be used in a pipe
  // or substitution.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// Gives local time with the zone offset, for example "+0800" at the end. Values of zero or below,
// and those localtime_r or strftime cannot handle, are shown as the raw number.
std::string local_time_text(int64_t unix_secs) {
  std::time_t t = static_cast<std::time_t>(unix_secs);
  std::tm tm{};
  if (unix_secs <= 0 || !localtime_r(&t, &tm)) return fmt::format("(unix={})", unix_secs);
  char buf[64];
  if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %z", &tm) == 0) return fmt::format("(unix={})", unix_secs);
  return buf;
}

// Trades the stored refresh token for a new access token and writes the result back under the same
// account name. Each precondition has its own error, and all are tested before the request.
void run_refresh(core::Context& ctx, const auth::RefreshArgs& a) {
  std::string domain = ctx.domain();
  const core::Config& cfg = ctx.config();
  std::optional<std::string> name = a.user;
  // The active flag in the account list decides; with no flagged account the next line reports a
  // missing login.
  if (!name)
    for (auto& acc : core::list_accounts(domain, cfg))
      if (acc.active) name = acc.name;
  if (!name) throw Error(fmt::format("未登录 {}，运行 `quarnctl auth login` 登录", domain));

  core::StoredToken stored = read_named_token(domain, *name, cfg);
  if (!stored.is_oauth)
    throw Error(fmt::format(
        "账号 {} 是 PAT 登录，没有 refresh_token；如需轮换请用 `quarnctl auth login` 重新走 OAuth 流", *name));

  // The throws inside this block never reach the user: the catch turns them, like keyring and JSON
  // errors, into an empty blob, and one common message follows.
  std::optional<core::OAuthSecretBlob> blob;
  try {
    std::string secret;
    if (stored.source.kind == core::TokenSource::Kind::ConfigFile) {
      const core::HostAuth* host = core::find_host_auth(cfg, domain);
      auto acc = host ? core::account_auth(*host, *name) : std::nullopt;
      if (!acc || !acc->token) throw Error("missing");
      secret = *acc->token;
    } else {
      auto got = core::keyring_get_with_timeout(core::keyring_service_name(domain), *name);
      if (!got) throw Error("keyring");
      secret = *got;
    }
    blob = core::oauth_blob_from_json(secret);
  } catch (const std::exception&) {
    blob.reset();
  }
  if (!blob) throw Error(fmt::format("无法读取账号 {} 的 OAuth 凭证（keyring 可能不可用）", *name));
  if (!blob->refresh_token) throw Error(fmt::format("账号 {} 没有 refresh_token，无法刷新", *name));

  err(fmt::format("正在刷新 {} 的 token...\n", *name));
  core::OAuthToken fresh;
  try {
    // If this throws, the stored blob has not been touched, so the old login remains as it was.
    fresh = core::refresh_oauth_token(core::oauth_base(domain), *blob->refresh_token, a.client_id);
  } catch (const Error& e) {
    throw Error(fmt::format("刷新失败：{}", e.message()));
  }
  core::OAuthSecretBlob next;
  next.access_token = fresh.access_token;
  // Keeps the previous refresh token when the answer has none; the warning at the end tells the
  // user that it may no longer work.
  next.refresh_token = fresh.refresh_token ? fresh.refresh_token : blob->refresh_token;
  next.expires_at = core::expires_at_from(fresh.expires_in.value);
  // Writes back to the kind of store the token came from, so a refresh does not move a keyring
  // secret into the plaintext file by request.
  core::store_oauth_login(domain, next, *name, stored.source.kind == core::TokenSource::Kind::ConfigFile);
  err(fmt::format("✓ ✓ 已刷新 {} 的 token，新过期时间：{}\n", *name, local_time_text(*next.expires_at)));
  if (!fresh.refresh_token) err("⚠ ⚠ 服务端未返回新 refresh_token，下次再刷新可能失败\n");
}

}  // namespace

// Hands the parsed variant to the handler for its type. The choice is made at compile time for
// each alternative, with no default at run time.
void run_auth_command(core::Context& ctx, const auth::AuthCommand& cmd) {
  // The final else takes whatever has no branch of its own, so a new alternative must get a branch
  // here or it is passed to run_gitcredential.
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, auth::LoginArgs>) run_login(ctx, a);
        else if constexpr (std::is_same_v<T, auth::StatusArgs>) run_auth_status(ctx, a);
        else if constexpr (std::is_same_v<T, auth::LogoutArgs>) run_logout(ctx, a);
        else if constexpr (std::is_same_v<T, auth::SwitchArgs>) run_switch(ctx, a);
        else if constexpr (std::is_same_v<T, auth::TokenArgs>) run_token(ctx, a);
        else if constexpr (std::is_same_v<T, auth::RefreshArgs>) run_refresh(ctx, a);
        else if constexpr (std::is_same_v<T, auth::SetupGitArgs>) run_setup_git(ctx, a);
        else run_gitcredential(ctx, a);
      },
      cmd.cmd);
}

}  // namespace quarn::cli
