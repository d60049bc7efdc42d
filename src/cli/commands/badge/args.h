/*
 * Holds the arguments of the three badge subcommands as plain structs, with optional fields for
 * options that may be absent. QUARN_ARGS lists the fields of each, so a new field must be added in
 * both places.
 */
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/tree/extract.h"
#include "cli/value_enums.h"

namespace quarn::cli::badge {

struct GetArgs {
  std::string sha;
  std::string badge;
  std::optional<BadgeFormat> format;
  std::optional<std::string> branch;
  std::optional<std::string> output;
  bool web = false;
};
QUARN_ARGS(GetArgs, sha, badge, format, branch, output, web)

struct ListArgs {};
QUARN_ARGS_EMPTY(ListArgs)

struct UploadArgs {
  std::string key;
  std::string sha;
  std::string message;
  std::optional<int64_t> value;
  std::optional<std::string> link;
  bool latest = false;
};
QUARN_ARGS(UploadArgs, key, sha, message, value, link, latest)

struct BadgeCommand {
  std::variant<GetArgs, ListArgs, UploadArgs> cmd;
  // Kept in the same order as the alternatives of cmd: index 1 is "list" and ListArgs.
  static constexpr std::array<std::string_view, 3> words{"get", "list", "upload"};
};

}  // namespace quarn::cli::badge
