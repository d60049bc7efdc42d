// quarnctl auth gitcredential: answers git's credential requests (git runs
// it; people do not).
#include <map>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "cli/commands/auth/common.h"
#include "cli/kit/kit.h"

namespace quarn::cli::auth {
namespace {

using namespace defs;

struct GitcredentialArgs {
  std::string operation;
};

// key=value lines up to an empty line or the end of the input.
std::map<std::string, std::string> read_credential_input(const Context& ctx) {
  std::map<std::string, std::string> kv;
  while (auto line = ctx.in().read_line()) {
    if (!line->empty() && line->back() == '\r') line->pop_back();
    if (line->empty()) break;
    auto eq = line->find('=');
    if (eq == std::string::npos) continue;
    kv[line->substr(0, eq)] = line->substr(eq + 1);
  }
  return kv;
}

bool has_line_break(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

void run(Context& ctx, const GitcredentialArgs& args) {
  if (args.operation == "store" || args.operation == "erase") {
    // Nothing is kept: the input is read so git can finish writing it.
    try {
      read_credential_input(ctx);
    } catch (const Error&) {}
    return;
  }
  if (args.operation != "get")
    throw Error(fmt::format("未知 git credential 操作：{}（应为 get / store / erase 之一）", args.operation));

  auto input = read_credential_input(ctx);
  auto host = input.find("host");
  auto proto = input.find("protocol");
  if (host == input.end() || proto == input.end() || proto->second != "https") return;
  auto resolved = core::resolve_token(host->second, ctx.config());
  if (!resolved.is_found()) return;
  const core::ResolvedToken& t = *resolved.value;
  std::string username = t.source.from_env() || !t.account ? std::string("oauth2") : *t.account;
  // A line break would let the value inject further keys into git's reading
  // of the answer; such a credential is not handed out at all.
  if (has_line_break(t.token) || has_line_break(username))
    throw Error("token 或用户名含换行符，拒绝输出给 git credential");
  ctx.out().raw(fmt::format("protocol=https\nhost={}\nusername={}\npassword={}\n", host->second, username, t.token));
}

}  // namespace

Command gitcredential_command() {
  return Cmd<GitcredentialArgs>("gitcredential", run)
      .section_("all", 8)
      .about_("git credential helper protocol 实现（不该被用户直接调，由 git 自动调用）")
      .arg(&GitcredentialArgs::operation,
           pos("operation", "OPERATION", "git credential 操作：`get` / `store` / `erase`").required_());
}

}  // namespace quarn::cli::auth
