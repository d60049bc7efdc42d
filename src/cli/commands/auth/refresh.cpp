// quarnctl auth refresh
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "cli/commands/auth/common.h"
#include "cli/kit/kit.h"
#include "core/oauth.h"

namespace quarn::cli::auth {
namespace {

using namespace defs;

// An absent user means the active account; client_id is passed on to the refresh request.
struct RefreshArgs {
  std::optional<std::string> user;
  std::string client_id{kDefaultOAuthClientId};
};

// Formats a Unix time in the local zone with its offset. Zero, negative or unconvertible values
// come back as raw text, so 0 gives "(unix=0)" and not a date in 1970.
std::string local_time_text(std::int64_t unix_secs) {
  std::time_t t = static_cast<std::time_t>(unix_secs);
  std::tm tm{};
  if (unix_secs <= 0 || !localtime_r(&t, &tm)) return fmt::format("(unix={})", unix_secs);
  char buf[64];
  if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %z", &tm) == 0) return fmt::format("(unix={})", unix_secs);
  return buf;
}

// The stored OAuth blob of the account, from wherever its secret lives; none
// when it cannot be read or is no OAuth blob.
std::optional<core::OAuthSecretBlob> stored_blob(const std::string& domain, const std::string& name,
                                                 const core::StoredToken& stored, const core::Config& cfg) {
  // Every std::exception, including one from parsing the JSON, becomes an empty result, so run has
  // one failure to report instead of several.
  try {
    std::string secret;
    // The secret is read from the place the token came from; looking in the other store could miss
    // it or find a different one.
    if (stored.source.kind == core::TokenSource::Kind::ConfigFile) {
      const core::HostAuth* host = core::find_host_auth(cfg, domain);
      auto acc = host ? core::account_auth(*host, name) : std::nullopt;
      if (!acc || !acc->token) return std::nullopt;
      secret = *acc->token;
    } else {
      auto got = core::keyring_get_with_timeout(core::keyring_service_name(domain), name);
      if (!got) return std::nullopt;
      secret = *got;
    }
    return core::oauth_blob_from_json(secret);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Resolves the account, checks that it is an OAuth login with a refresh token, asks for a new pair
// and stores it. All checks come before the request, so a PAT account never reaches the server.
void run(Context& ctx, const RefreshArgs& a) {
  std::string domain = ctx.domain();
  const core::Config& cfg = ctx.config();
  std::optional<std::string> name = a.user;
  // Takes the account flagged active; if none is flagged, name stays empty and the next check
  // reports that nobody is logged in.
  if (!name)
    for (auto& acc : core::list_accounts(domain, cfg))
      if (acc.active) name = acc.name;
  if (!name) throw Error(fmt::format("未登录 {}，运行 `quarnctl auth login` 登录", domain));

  core::StoredToken stored = read_named_token(domain, *name, cfg);
  if (!stored.is_oauth)
    throw Error(fmt::format(
        "账号 {} 是 PAT 登录，没有 refresh_token；如需轮换请用 `quarnctl auth login` 重新走 OAuth 流", *name));

  // The StoredToken serves for the OAuth check and the source; the refresh token is taken from the
  // full blob, hence this second read.
  auto blob = stored_blob(domain, *name, stored, cfg);
  if (!blob) throw Error(fmt::format("无法读取账号 {} 的 OAuth 凭证（keyring 可能不可用）", *name));
  if (!blob->refresh_token) throw Error(fmt::format("账号 {} 没有 refresh_token，无法刷新", *name));

  ctx.err().print("正在刷新 {} 的 token...\n", *name);
  core::OAuthToken fresh;
  // Errors from the request gain a prefix here. Nothing has been stored yet, so the old blob is
  // still in place after a failure.
  try {
    fresh = core::refresh_oauth_token(core::oauth_base(domain), *blob->refresh_token, a.client_id);
  } catch (const Error& e) {
    throw Error(fmt::format("刷新失败：{}", e.message()));
  }
  core::OAuthSecretBlob next;
  next.access_token = fresh.access_token;
  // A server may answer without a new refresh token. The old one is then kept, since storing an
  // empty one would make the next refresh stop at the check above.
  next.refresh_token = fresh.refresh_token ? fresh.refresh_token : blob->refresh_token;
  next.expires_at = core::expires_at_from(fresh.expires_in.value);
  // The last argument keeps the secret in the kind of store it came from: true for the config
  // file, false otherwise.
  core::store_oauth_login(domain, next, *name, stored.source.kind == core::TokenSource::Kind::ConfigFile);
  ctx.err().print("✓ ✓ 已刷新 {} 的 token，新过期时间：{}\n", *name, local_time_text(*next.expires_at));
  if (!fresh.refresh_token) ctx.err().print("⚠ ⚠ 服务端未返回新 refresh_token，下次再刷新可能失败\n");
}

}  // namespace

// Both options can be left out: the user falls back to the active account and the client id to the
// built-in default.
Command refresh_command() {
  return Cmd<RefreshArgs>("refresh", run)
      .section_("all", 6)
      .about_("用 `refresh_token` 刷新 OAuth `access_token`")
      .arg(&RefreshArgs::user, opt("user", "USERNAME", "指定用户名（默认当前 active 账号）").short_('u'))
      .arg(&RefreshArgs::client_id, client_id_arg());
}

}  // namespace quarn::cli::auth
