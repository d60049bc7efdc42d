// quarnctl info auth: a short summary of where the token comes from.
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/client/special.h"
#include "cli/commands/info/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "json/value.h"

namespace quarn::cli::info {
namespace {

// The client and the domain are fetched outside the try, so what they throw leaves run; only the
// user lookup may fail without ending the view.
void run(Context& ctx, const NoArgs&) {
  const api::ApiClient& client = ctx.client();
  std::string domain = ctx.domain();
  std::optional<std::string> username;
  try {
    username = api::get_current_user(client).username;
  } catch (const std::exception&) {
    // A token the platform refuses still has a summary: no user name.
  }
  // The environment is asked for this context's domain; client.token is not compared with it. The
  // second wording covers both remaining places without telling them apart.
  std::string source = token_from_env(ctx) ? "env QUARN_TOKEN" : "config / keyring";
  if (ctx.json()) {
    // The token is masked here just as in the card, so neither form prints it whole. When the user
    // lookup failed, username is null here and a grey dash in the card.
    core::print_json(ctx,
                     json::Value(json::Object{{"domain", json::Value(domain)},
                                              {"endpoint", json::Value(client.base_url)},
                                              {"token_source", json::Value(source)},
                                              {"token_masked", json::Value(mask_token(client.token))},
                                              {"username", username ? json::Value(*username) : json::Value(nullptr)}}));
    return;
  }
  constexpr long kWidth = 60;
  constexpr std::size_t kLabel = 14;
  // kLabel lines up the values: "Logged in as" has 12 characters, gets two spaces to reach 14, and
  // field_line puts two more before the value.
  print_lines(ctx, {
                       "",
                       card_header("🔐", "AUTH", kWidth),
                       field_line("Domain", shown(ctx, domain), kLabel),
                       field_line("Endpoint", shown(ctx, client.base_url), kLabel),
                       field_line("Source", source, kLabel),
                       field_line("Token", shown(ctx, mask_token(client.token)), kLabel),
                       field_line("Logged in as", value_or_dash(ctx, username), kLabel),
                       "",
                       fmt::format("  {} 详细多账号状态 / token 过期 / ping 检查请运行 {}", grey("→"),
                                   color(kCyan, "quarnctl auth status")),
                       "",
                   });
}

}  // namespace

Command auth_command() { return Cmd<NoArgs>("auth", run).about_("精简认证摘要（详情请用 `quarnctl auth status`）"); }

}  // namespace quarn::cli::info
