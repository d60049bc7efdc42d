/*
 * Describes the `auth` command tree: subcommands, help texts, options and the rules between them,
 * without running anything. define_auth chains the subcommands into one group, and login and
 * refresh take their client id option from a common helper. Ids use underscores and match the
 * fields of the auth argument structs, while the long names use hyphens, as in `with_token` and
 * `with-token`.
 */
#include <fmt/format.h>

#include "build_info.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

namespace {

// One definition keeps the default and the environment variable the same for login and refresh.
// The default also means the handlers receive a value when the user gives none.
Arg client_id_arg() {
  return opt("client_id", "client-id", "CLIENT_ID", "`OAuth2` 设备授权流使用的 `client_id`（默认 `aphep_zro`）")
      .default_(default_text(DefaultConst::OAuthClientId))
      .env_("OAUTH2_CLIENT_ID");
}

}  // namespace

// In login, --token and --with-token exclude each other, and --skip-verify requires the id
// `token`, so it cannot be combined with a token read from standard input. The gitcredential
// operation is required, but its value is not restricted here; run_gitcredential refuses unknown
// words.
Command define_auth() {
  return top_level_command("auth")
      .sub(Command("login")
               .about_("登录 QUARN 平台")
               .arg(opt("token", "token", "TOKEN",
                        "直接指定 Personal Access Token（不提供则默认走 `OAuth2` 设备授权流）")
                        .conflicts({"with_token"}))
               .arg(flag("with_token", "with-token", "从标准输入读取 Personal Access Token").conflicts({"token"}))
               .arg(flag("insecure_storage", "insecure-storage", "将认证信息明文保存到配置文件"))
               .arg(client_id_arg())
               .arg(flag("skip_verify", "skip-verify",
                         "跳过 Token 验证（适用于仅有特定权限的 scoped token，如 release-only）")
                        .requires_({"token"})))
      .sub(Command("status")
               .about_("查看当前认证状态")
               .arg(flag("show_token", "show-token", "显示完整 token（默认掩码）").short_('t'))
               .arg(flag("active", "active", "只显示当前 active 账号").short_('a')))
      .sub(Command("logout")
               .about_("退出登录。默认退出当前 active 账号，-u 指定某个保存账号")
               .arg(opt("user", "user", "USERNAME", "指定要退出的用户名（默认退出当前 active 账号）").short_('u')))
      .sub(Command("switch")
               .about_("切换当前域名的登录账号")
               .arg(pos("username", "USERNAME", "目标用户名；不提供时将从已保存账号中选择")))
      .sub(Command("token")
               .about_("打印当前 active 账号的 token（脚本 / CI 刚需）")
               .arg(opt("user", "user", "USERNAME", "指定用户名（默认当前 active 账号）").short_('u')))
      .sub(Command("refresh")
               .about_("用 `refresh_token` 刷新 OAuth `access_token`")
               .arg(opt("user", "user", "USERNAME", "指定用户名（默认当前 active 账号）").short_('u'))
               .arg(client_id_arg()))
      .sub(Command("setup-git")
               .about_("配置 git credential helper 使用 quarnctl token让 git push/clone 免交互")
               .arg(opt("hostname", "hostname", "HOST",
                        fmt::format("指定 hostname（默认当前 `--domain` 值，默认 `{}`）", ::quarn::build::default_domain))
                        .short_('H'))
               .arg(flag("force", "force", "强制覆盖已有 helper 配置（默认有 helper 时拒绝）").short_('f')))
      .sub(Command("gitcredential")
               .about_("git credential helper protocol 实现（不该被用户直接调，由 git 自动调用）")
               .arg(pos("operation", "OPERATION", "git credential 操作：`get` / `store` / `erase`").required_()))
      .as_group();
}

}  // namespace quarn::cli
