// quarnctl auth logout
#include <optional>
#include <string>

#include "cli/commands/auth/common.h"
#include "cli/kit/kit.h"

namespace quarn::cli::auth {
namespace {

using namespace defs;

// An absent user means the active account of the domain.
struct LogoutArgs {
  std::optional<std::string> user;
};

void run(Context& ctx, const LogoutArgs& a) {
  std::string domain = plain_domain(ctx);
  // Only an unnamed logout stops at an environment token. With -u the user means a saved account,
  // which can be removed whatever the environment holds.
  if (!a.user) {
    if (auto var = core::env_token_for_domain(domain)) {
      ctx.err().print("Token 来自环境变量 {}，无法通过 CLI 移除\n", *var);
      ctx.err().print("{}\n", unset_hint(*var));
      return;
    }
  }
  core::Config cfg = core::config_load();
  std::optional<std::string> name = a.user;
  std::optional<core::AccountAuth> found;
  bool was_active = false;
  // Fixes the name, its stored entry and whether it is active before anything is removed, because
  // remove_login can report a new active account afterwards.
  if (const core::HostAuth* host = core::find_host_auth(cfg, domain)) {
    auto active = core::active_account(*host);
    if (!name) name = active;
    if (name) found = core::account_auth(*host, *name);
    was_active = name && active && *active == *name;
  }
  if (found) {
    // The last argument says whether the secret lives in the config file, taken from the entry
    // just found.
    auto removed = core::remove_login(cfg, domain, *name, found->storage == core::TokenStorage::Config);
    if (removed) {
      if (was_active && removed->new_active)
        ctx.err().print("✓ 已退出 {} ({})，当前账号已切换为 {}\n", removed->removed, domain, *removed->new_active);
      else ctx.err().print("✓ 已退出 {} ({})\n", removed->removed, domain);
      return;
    }
  }
  // Reached when no entry was found or remove_login returned nothing. The text separates an
  // unknown name, saved accounts with none to log out, and no login at all.
  if (a.user) ctx.err().print("未找到账号 {} ({})\n", *a.user, domain);
  else if (!core::list_accounts(domain, cfg).empty()) ctx.err().print("未找到可退出的激活账号 ({})\n", domain);
  else ctx.err().print("未登录 ({})\n", domain);
}

}  // namespace

Command logout_command() {
  return Cmd<LogoutArgs>("logout", run)
      .section_("all", 3)
      .about_("退出登录。默认退出当前 active 账号，-u 指定某个保存账号")
      .arg(&LogoutArgs::user, opt("user", "USERNAME", "指定要退出的用户名（默认退出当前 active 账号）").short_('u'));
}

}  // namespace quarn::cli::auth
