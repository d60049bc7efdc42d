// quarnctl auth switch
#include <charconv>
#include <cstdint>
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

// Without a username, run() takes the sole saved account or asks with a menu.
struct SwitchArgs {
  std::optional<std::string> username;
};

// A menu number, 1-based ("+2", leading zeros and 0 for the first allowed);
// none for other text or a number past the list.
std::optional<std::size_t> menu_index(std::string_view input, std::size_t count) {
  // from_chars does not accept a leading plus, so it is removed first. Only one is removed: "++2"
  // fails the digit check below.
  if (input.starts_with("+")) input.remove_prefix(1);
  if (input.empty()) return std::nullopt;
  for (char c : input)
    if (c < '0' || c > '9') return std::nullopt;
  // A number beyond 64 bits is no number.
  std::uint64_t n = 0;
  // With three accounts, "+2" is parsed as 2 and returned as index 1, "0" becomes 1 and gives
  // index 0, and "4" gives none.
  auto [p, ec] = std::from_chars(input.data(), input.data() + input.size(), n);
  if (ec != std::errc() || p != input.data() + input.size()) return std::nullopt;
  if (n == 0) n = 1;
  if (n > count) return std::nullopt;
  return static_cast<std::size_t>(n - 1);
}

// Expects a non-empty list. Returns the name of an account in it or throws; it never returns an
// empty choice.
std::string choose_account(const Context& ctx, const std::vector<core::AccountInfo>& accounts) {
  std::string menu = "请选择要切换的账号：\n";
  for (std::size_t i = 0; i < accounts.size(); ++i)
    menu += fmt::format("  {}. {} [{}]{}\n", i + 1, accounts[i].name, accounts[i].in_config ? "config" : "keyring",
                        accounts[i].active ? " (当前)" : "");
  ctx.err().print(menu);
  ctx.err().print("请输入编号或用户名: ");
  // End of input is treated like an empty line, and both are refused.
  std::string input(util::trim_unicode_space(ctx.in().read_line().value_or("")));
  if (input.empty()) throw Error("未选择任何账号");
  // The number is tried before the name, so an account called "2" is read as menu entry 2 if there
  // is one. Digits past the end of the list can still match a name.
  if (auto index = menu_index(input, accounts.size())) return accounts[*index].name;
  for (auto& acc : accounts)
    if (acc.name == input) return input;
  throw Error(fmt::format("无效的账号选择：{}", input));
}

void run(Context& ctx, const SwitchArgs& a) {
  std::string domain = plain_domain(ctx);
  // The environment token would stay in force whatever is saved, so the switch is refused before
  // anything is read or changed.
  if (auto var = core::env_token_for_domain(domain))
    throw Error(fmt::format("当前正在使用环境变量 {} 进行认证。\n若要切换本地保存的账号，请先清除该环境变量。\n{}",
                            *var, unset_hint(*var)));
  auto accounts = core::list_accounts(domain, ctx.config());
  if (accounts.empty()) throw Error(fmt::format("当前域名没有已保存的登录账号：{}", domain));
  std::optional<std::string> current;
  for (auto& acc : accounts)
    if (acc.active) current = acc.name;

  // The explicit name is not checked against the list here; an unknown one is caught later, under
  // the lock.
  std::string target = a.username             ? *a.username
                       : accounts.size() == 1 ? accounts.front().name
                                              : choose_account(ctx, accounts);
  // Nothing would change, so this succeeds without testing the secret or touching the file.
  if (current && *current == target) {
    ctx.err().print("当前已使用账号 {} ({})\n", target, domain);
    return;
  }

  // The target's secret must be usable; it is checked before the file is
  // locked, since the credential store may take its time to answer.
  core::Config cfg = core::config_load();
  // A host or account that is not found here is passed over without an error; the update below
  // makes the binding check.
  if (const core::HostAuth* host = core::find_host_auth(cfg, domain)) {
    if (auto found = core::account_auth(*host, target)) {
      if (found->storage == core::TokenStorage::Config) {
        if (!found->token || found->token->empty())
          throw Error(fmt::format("无法切换到 {}：配置文件中未找到可用 token", target));
      } else {
        // Only whether the credential store answers with a secret matters; the secret itself is
        // not used.
        auto secret = core::keyring_get_with_timeout(core::keyring_service_name(domain), target);
        if (!secret) throw Error(fmt::format("无法切换到 {}：{}", target, core::keyring_error_text(secret.error())));
      }
    }
  }
  // A private type, so the handler below catches only the two throws from the update and real
  // errors pass through.
  struct NoSuchAccount {};
  try {
    core::update_config([&](core::Config& locked) {
      core::HostAuth* host = core::find_host_auth(locked, domain);
      if (!host) throw NoSuchAccount{};
      // Must come before the lookup, so that users is searched in the state the migration leaves.
      core::migrate_legacy_login(*host);
      if (!host->users.contains(target)) throw NoSuchAccount{};
      host->user = target;
    });
    ctx.err().print("✓ 已切换到 {} ({})\n", target, domain);
    return;
  } catch (const NoSuchAccount&) {}
  // Reached only through NoSuchAccount. The names come from the list read at the start.
  std::vector<std::string> names;
  for (auto& acc : accounts) names.push_back(acc.name);
  throw Error(fmt::format("未找到账号 {}。可用账号：{}", target, fmt::join(names, ", ")));
}

}  // namespace

Command switch_command() {
  return Cmd<SwitchArgs>("switch", run)
      .section_("all", 4)
      .about_("切换当前域名的登录账号")
      .arg(&SwitchArgs::username, pos("username", "USERNAME", "目标用户名；不提供时将从已保存账号中选择"));
}

}  // namespace quarn::cli::auth
