#pragma once
// Pieces shared by the auth commands: message output, the token check against
// the platform, and the small texts several commands print.
#include <cstdio>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace quarn::core {
class Context;
}

namespace quarn::cli::auth_detail {

inline void err(std::string_view s) {
  std::fflush(stdout);
  std::fwrite(s.data(), 1, s.size(), stderr);
  std::fflush(stderr);
}

inline std::string unset_hint(std::string_view var) { return fmt::format("请手动执行：unset {}", var); }

// GET /user read strictly as the current-user record.
}  // namespace quarn::cli::auth_detail
namespace quarn::api {
struct ApiClient;
struct User;
}  // namespace quarn::api
namespace quarn::cli::auth_detail {
::quarn::api::User current_user(const ::quarn::api::ApiClient& client);

// The account name the platform reports for `token` on `domain` (a
// current-user request on the domain's API host). Throws the API error.
std::string check_token_user(const std::string& domain, const std::string& token);

// Whether standard error is a terminal: the auth marks are coloured only then.
bool stderr_is_tty();
std::string mark_ok();
std::string mark_failed();
std::string emphasize(std::string_view s);

}  // namespace quarn::cli::auth_detail

namespace quarn::cli::auth {
struct StatusArgs;
struct SetupGitArgs;
struct GitcredentialArgs;
}  // namespace quarn::cli::auth

namespace quarn::cli::auth_detail {
void run_auth_status(core::Context& ctx, const auth::StatusArgs& args);
void run_setup_git(core::Context& ctx, const auth::SetupGitArgs& args);
void run_gitcredential(core::Context& ctx, const auth::GitcredentialArgs& args);
}  // namespace quarn::cli::auth_detail
