/*
 * Holds the parsed arguments of the list, add and delete subcommands as plain records, and the
 * chosen one in a variant that a handler can visit.
 */
#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/tree/extract.h"

namespace quarn::cli::gpg_key {

struct ListArgs {
  std::optional<std::string> keyword;
};
QUARN_ARGS(ListArgs, keyword)

struct AddArgs {
  std::optional<std::filesystem::path> key_file;
  std::optional<std::string> title;
};
QUARN_ARGS(AddArgs, key_file, title)

struct DeleteArgs {
  std::string key_id;
  bool yes = false;
};
QUARN_ARGS(DeleteArgs, key_id, yes)

struct GpgKeyCommand {
  std::variant<ListArgs, AddArgs, DeleteArgs> cmd;
  // Same order as the variant: index 2 is both DeleteArgs and "delete".
  static constexpr std::array<std::string_view, 3> words{"list", "add", "delete"};
};

}  // namespace quarn::cli::gpg_key
