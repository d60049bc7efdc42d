/*
 * Holds the arguments of the alias subcommands, one struct each, and the variant that carries the
 * chosen one to run_alias_command.
 */
#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/tree/extract.h"

namespace quarn::cli::alias {

struct ListArgs {};
QUARN_ARGS_EMPTY(ListArgs)

struct SetArgs {
  std::string name;
  std::string expansion;
  bool shell = false;
  bool clobber = false;
};
QUARN_ARGS(SetArgs, name, expansion, shell, clobber)

struct DeleteArgs {
  std::optional<std::string> name;
  bool all = false;
};
QUARN_ARGS(DeleteArgs, name, all)

struct ImportArgs {
  std::optional<std::filesystem::path> file;
  bool clobber = false;
};
QUARN_ARGS(ImportArgs, file, clobber)

struct AliasCommand {
  std::variant<ListArgs, SetArgs, DeleteArgs, ImportArgs> cmd;
  // Same order as the variant's alternatives: index 2 is DeleteArgs and "delete". Keep both in
  // step.
  static constexpr std::array<std::string_view, 4> words{"list", "set", "delete", "import"};
};

}  // namespace quarn::cli::alias
