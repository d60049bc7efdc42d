#pragma once
// What the auth commands share: the client for a domain and a token, the
// domain of logout and switch, a named account's token and small texts.
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "api/client/client.h"
#include "api/client/special.h"
#include "build_info.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/value_enums.h"
#include "core/config.h"
#include "core/context.h"
#include "core/token.h"
#include "util/error.h"

namespace quarn::cli::auth {

inline std::string unset_hint(std::string_view var) { return fmt::format("请手动执行：unset {}", var); }

// A client for `token` on the domain's API host, before any login exists.
inline ::quarn::api::ApiClient client_for_domain(const std::string& domain, const std::string& token) {
  return ::quarn::api::create_api_client(fmt::format("https://api.{}/", domain), fmt::format("https://{}/", domain),
                                         token, "");
}

// The account name the platform reports for `token` on `domain`. Throws the API error.
inline std::string check_token_user(const std::string& domain, const std::string& token) {
  return ::quarn::api::get_current_user(client_for_domain(domain, token)).username;
}

// The domain of logout and switch: only --domain or the built-in default.
inline std::string plain_domain(const Context& ctx) {
  if (auto& d = ctx.domain_option()) return *d;
  return ::quarn::build::default_domain;
}

inline core::StoredToken read_named_token(const std::string& domain, const std::string& name, const core::Config& cfg) {
  auto outcome = core::read_account_token(domain, name, cfg);
  if (outcome.is_not_found()) throw Error(fmt::format("未找到账号 {} ({})", name, domain));
  if (outcome.is_failed()) throw Error(fmt::format("账号 {} ({}) 不可用：{}", name, domain, outcome.failure->message));
  return *outcome.value;
}

inline Arg client_id_arg() {
  return defs::opt("client-id", "CLIENT_ID", "`OAuth2` 设备授权流使用的 `client_id`（默认 `aphep_zro`）")
      .default_(default_text(DefaultConst::OAuthClientId))
      .env_("OAUTH2_CLIENT_ID");
}

}  // namespace quarn::cli::auth
