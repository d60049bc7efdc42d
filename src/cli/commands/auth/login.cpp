// quarnctl auth login
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/client/error.h"
#include "cli/commands/auth/common.h"
#include "cli/kit/kit.h"
#include "core/oauth.h"
#include "util/text.h"

namespace quarn::cli::auth {
namespace {

using namespace defs;

// Chooses between three ways to log in: token if given, else with_token, else the OAuth device
// flow. The conflicts and requires_ rules in login_command keep the combinations apart, so run
// does not check them again.
struct LoginArgs {
  std::optional<std::string> token;
  bool with_token = false;
  bool insecure_storage = false;
  // Read only by the device flow; the two token paths ignore it.
  std::string client_id{kDefaultOAuthClientId};
  bool skip_verify = false;
};

// Silent unless the secret ended up in the config file. The keyring wording needs both a fallback
// and no request for plaintext; a user who passed --insecure-storage gets the plain wording.
void plaintext_storage_notice(const Context& ctx, const core::StoreOutcome& outcome, bool insecure) {
  if (!outcome.in_config) return;
  if (insecure || !outcome.fallback) ctx.err().print("⚠ 认证信息已明文保存到 ~/.quarn/config.toml\n");
  else ctx.err().print("⚠ keyring 不可用，认证信息已回退为明文保存到 ~/.quarn/config.toml\n");
}

// Stores the token only after the user query has succeeded or was skipped, so a rejected token
// leaves the saved logins as they were.
void login_with_token(const Context& ctx, const std::string& raw, const std::string& domain, bool insecure,
                      bool skip_verify) {
  // Trimming comes first because piped input often ends in a newline, which would otherwise become
  // part of the token. Input of blanks alone fails here, before a request is made.
  std::string token(util::trim_unicode_space(raw));
  if (token.empty()) throw Error("Token 不能为空");
  auto client = client_for_domain(domain, token);
  std::string account;
  if (skip_verify) {
    ctx.err().print("⚠ 已跳过 Token 验证（--skip-verify）\n");
    // Without the query no username is known, so a fixed name stands in. Two such logins on one
    // domain therefore share the same account name.
    account = "scoped-token";
  } else {
    ctx.err().print("正在验证 Token...\n");
    try {
      account = api::get_current_user(client).username;
    } catch (const api::ApiError& e) {
      throw Error(fmt::format("Token 验证失败：{}", e.message()));
    }
  }
  auto outcome = core::store_login(domain, account, token, insecure);
  plaintext_storage_notice(ctx, outcome, insecure);
  ctx.err().print("✓ 已登录为 {} ({})\n", account, domain);
}

void run(Context& ctx, const LoginArgs& a) {
  std::string domain = ctx.domain();
  auto env_var = core::env_token_for_domain(domain);
  if (a.token) {
    login_with_token(ctx, *a.token, domain, a.insecure_storage, a.skip_verify);
  } else if (a.with_token) {
    // The last argument is false because --skip-verify requires --token, so a token from standard
    // input is verified.
    login_with_token(ctx, read_input(ctx, std::nullopt, InputKind::Text, kTokenInputMax), domain, a.insecure_storage,
                     false);
  } else {
    auto token = core::run_device_flow(domain, a.client_id);
    // The device flow yields tokens but no username, and the login is stored under one, so the new
    // access token is used to ask for it first.
    auto client = client_for_domain(domain, token.access_token);
    std::string account;
    try {
      account = api::get_current_user(client).username;
    } catch (const api::ApiError& e) {
      throw Error(fmt::format("Token 校验失败：{}", e.message()));
    }
    core::OAuthSecretBlob blob;
    blob.access_token = token.access_token;
    blob.refresh_token = token.refresh_token;
    // The server gives a lifetime, while the blob keeps a point in time, so the conversion belongs
    // right after the token arrives.
    blob.expires_at = core::expires_at_from(token.expires_in.value);
    auto outcome = core::store_oauth_login(domain, blob, account, a.insecure_storage);
    plaintext_storage_notice(ctx, outcome, a.insecure_storage);
    ctx.err().print("✓ 已登录为 {} ({})\n", account, domain);
  }
  // An environment token does not stop the login. The account is saved all the same, and the user
  // is told that it stays shadowed until the variable is unset.
  if (env_var) {
    ctx.err().print("⚠ 环境变量 {} 仍生效，优先级高于本地 keyring；本次保存的账号在 unset 该环境变量后才会生效。\n",
                    *env_var);
    ctx.err().print("  {}\n", unset_hint(*env_var));
  }
}

}  // namespace

Command login_command() {
  return Cmd<LoginArgs>("login", run)
      .section_("all", 1)
      .about_("登录 QUARN 平台")
      .arg(&LoginArgs::token,
           opt("token", "TOKEN", "直接指定 Personal Access Token（不提供则默认走 `OAuth2` 设备授权流）")
               .conflicts({"with_token"}))
      .arg(&LoginArgs::with_token, flag("with-token", "从标准输入读取 Personal Access Token").conflicts({"token"}))
      .arg(&LoginArgs::insecure_storage, flag("insecure-storage", "将认证信息明文保存到配置文件"))
      .arg(&LoginArgs::client_id, client_id_arg())
      .arg(&LoginArgs::skip_verify,
           flag("skip-verify", "跳过 Token 验证（适用于仅有特定权限的 scoped token，如 release-only）")
               .requires_({"token"}));
}

}  // namespace quarn::cli::auth
