/*
 * Holds the typed arguments of the label subcommands and the variant that carries whichever one
 * was chosen. Each struct is followed by a QUARN_ARGS line naming all its fields, so a new field
 * should be added in both places.
 */
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/tree/extract.h"

namespace quarn::cli::label {

struct ListArgs {
  std::optional<std::string> search;
  uint32_t limit = 30;
  bool web = false;
};
QUARN_ARGS(ListArgs, search, limit, web)

struct CreateArgs {
  std::string name;
  std::optional<std::string> color;
  std::string description;
  bool force = false;
};
QUARN_ARGS(CreateArgs, name, color, description, force)

struct EditArgs {
  // The current name picks the label; the optionals hold the changes. Being optional, they can
  // tell a value that was not given from an empty one, which the plain description string of
  // CreateArgs cannot.
  std::string name;
  std::optional<std::string> new_name;
  std::optional<std::string> color;
  std::optional<std::string> description;
};
QUARN_ARGS(EditArgs, name, new_name, color, description)

struct DeleteArgs {
  std::string name;
  bool yes = false;
};
QUARN_ARGS(DeleteArgs, name, yes)

struct CloneArgs {
  std::string source;
  bool force = false;
};
QUARN_ARGS(CloneArgs, source, force)

struct IssueListArgs {
  int64_t number = 0;
};
QUARN_ARGS(IssueListArgs, number)

struct PullListArgs {
  int64_t number = 0;
};
QUARN_ARGS(PullListArgs, number)

struct LabelCommand {
  // The order matches words, from ListArgs and "list" to PullListArgs and "pull-list".
  // IssueListArgs and PullListArgs have the same content but stay separate types, so the
  // alternative held still tells which command was chosen.
  std::variant<ListArgs, CreateArgs, EditArgs, DeleteArgs, CloneArgs, IssueListArgs, PullListArgs> cmd;
  static constexpr std::array<std::string_view, 7> words{"list",  "create",     "edit",     "delete",
                                                         "clone", "issue-list", "pull-list"};
};

}  // namespace quarn::cli::label
