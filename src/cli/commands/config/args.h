/*
 * Holds the parsed arguments of the config commands, one struct per subcommand, joined in a
 * variant.
 */
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "cli/tree/extract.h"

namespace quarn::cli::config {

struct ListArgs {};
QUARN_ARGS_EMPTY(ListArgs)

struct GetArgs {
  std::string key;
};
QUARN_ARGS(GetArgs, key)

struct SetArgs {
  std::string key;
  std::string value;
};
QUARN_ARGS(SetArgs, key, value)

struct UnsetArgs {
  std::string key;
};
QUARN_ARGS(UnsetArgs, key)

struct ConfigCommand {
  // Alternatives and words keep the same order, so index 2 is both SetArgs and "set"; extend both
  // at the same position.
  std::variant<ListArgs, GetArgs, SetArgs, UnsetArgs> cmd;
  static constexpr std::array<std::string_view, 4> words{"list", "get", "set", "unset"};
};

}  // namespace quarn::cli::config
