/*
 * Carries the parsed arguments of the auth subcommands, one plain struct for each, with a variant
 * that holds the one chosen. The QUARN_ARGS line after a struct repeats its fields, and the field
 * names equal the argument ids of the command definitions, so a rename has to be made in all these
 * places.
 */
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/tree/extract.h"

namespace quarn::cli::auth {

// client_id is a plain string because its argument has a default, while token stays optional so
// that its absence can be told apart.
struct LoginArgs {
  std::optional<std::string> token;
  bool with_token = false;
  bool insecure_storage = false;
  std::string client_id;
  bool skip_verify = false;
};
QUARN_ARGS(LoginArgs, token, with_token, insecure_storage, client_id, skip_verify)

struct StatusArgs {
  bool show_token = false;
  bool active = false;
};
QUARN_ARGS(StatusArgs, show_token, active)

struct LogoutArgs {
  std::optional<std::string> user;
};
QUARN_ARGS(LogoutArgs, user)

struct SwitchArgs {
  std::optional<std::string> username;
};
QUARN_ARGS(SwitchArgs, username)

struct TokenArgs {
  std::optional<std::string> user;
};
QUARN_ARGS(TokenArgs, user)

struct RefreshArgs {
  std::optional<std::string> user;
  std::string client_id;
};
QUARN_ARGS(RefreshArgs, user, client_id)

struct SetupGitArgs {
  std::optional<std::string> hostname;
  bool force = false;
};
QUARN_ARGS(SetupGitArgs, hostname, force)

struct GitcredentialArgs {
  std::string operation;
};
QUARN_ARGS(GitcredentialArgs, operation)

struct AuthCommand {
  // Alternatives and words share one order: index 6 is SetupGitArgs and "setup-git". Insert a new
  // command at the same position in both and raise the array size.
  std::variant<LoginArgs, StatusArgs, LogoutArgs, SwitchArgs, TokenArgs, RefreshArgs, SetupGitArgs, GitcredentialArgs> cmd;
  static constexpr std::array<std::string_view, 8> words{"login",   "status",    "logout",       "switch",
                                                         "token",   "refresh",   "setup-git",    "gitcredential"};
};

}  // namespace quarn::cli::auth
