// quarnctl auth token
#include <optional>
#include <string>

#include <fmt/format.h>

#include "cli/commands/auth/common.h"
#include "cli/kit/kit.h"

namespace quarn::cli::auth {
namespace {

using namespace defs;

// Without a user, the token is the one client_token picks for the domain.
struct TokenArgs {
  std::optional<std::string> user;
};

// Only the token goes to standard output, so a script can capture it directly; a missing login is
// raised as an error instead of printing an empty line.
void run(Context& ctx, const TokenArgs& a) {
  std::string domain = ctx.domain();
  std::string token;
  if (a.user) {
    token = read_named_token(domain, *a.user, ctx.config()).token;
  } else {
    auto t = core::client_token(domain, ctx.config());
    if (!t) throw Error(fmt::format("未登录 {}，运行 `quarnctl auth login` 登录", domain));
    token = *t;
  }
  ctx.out().print(token + "\n");
}

}  // namespace

Command token_command() {
  return Cmd<TokenArgs>("token", run)
      .section_("all", 5)
      .about_("打印当前 active 账号的 token（脚本 / CI 刚需）")
      .arg(&TokenArgs::user, opt("user", "USERNAME", "指定用户名（默认当前 active 账号）").short_('u'));
}

}  // namespace quarn::cli::auth
