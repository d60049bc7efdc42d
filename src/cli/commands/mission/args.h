/*
 * Holds the parsed arguments of the mission commands as plain structs, and the choice among
 * subcommands as variants. Each group struct pairs a variant with a words array in the same order,
 * so position i names alternative i. Groups nest: "mission view config set" is alternative 6 of
 * MissionCommand, 3 of ViewCommand and 1 of ConfigCommand.
 */
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/tree/extract.h"

namespace quarn::cli::mission {

struct ListArgs {
  std::string group;
  std::optional<std::string> search;
  std::optional<std::string> order_by;
  bool desc = false;
};
// Repeats the field names of the struct, so renaming or adding a field means changing this list
// too.
QUARN_ARGS(ListArgs, group, search, order_by, desc)

struct CreateArgs {
  std::string group;
  std::string name;
  std::optional<std::string> description;
  std::vector<std::string> repos;
  std::optional<std::string> visibility;
};
QUARN_ARGS(CreateArgs, group, name, description, repos, visibility)

struct DeleteArgs {
  std::string mission;
  bool yes = false;
};
QUARN_ARGS(DeleteArgs, mission, yes)

struct FieldsArgs {
  std::string mission;
  // Matches the argument id "type_" in define.cpp; the user types --type.
  std::string type_;
};
QUARN_ARGS(FieldsArgs, mission, type_)

struct ResourcesArgs {
  std::string mission;
  std::string resource_type;
  std::optional<std::string> filter;
  // A plain vector, so an option that was not given and an empty list look the same.
  std::vector<std::string> fields;
  std::optional<std::string> cursor;
};
QUARN_ARGS(ResourcesArgs, mission, resource_type, filter, fields, cursor)

struct AddArgs {
  std::string mission;
  std::string username;
  std::string role;
};
QUARN_ARGS(AddArgs, mission, username, role)

struct MemberCommand {
  std::variant<AddArgs> cmd;
  // Must have as many entries as the variant has alternatives, even for a group of one.
  static constexpr std::array<std::string_view, 1> words{"add"};
};

struct ViewListArgs {
  std::string mission;
};
QUARN_ARGS(ViewListArgs, mission)

struct ViewAddArgs {
  std::string mission;
  std::string name;
  std::string view_type;
  // Optional because the command covers two cases: without an id it adds a view, with one it
  // changes that view.
  std::optional<std::string> view_id;
};
QUARN_ARGS(ViewAddArgs, mission, name, view_type, view_id)

struct ViewSortArgs {
  std::string mission;
  std::vector<std::string> ids;
};
QUARN_ARGS(ViewSortArgs, mission, ids)

struct ConfigShowArgs {
  std::string mission;
  std::string view_id;
};
QUARN_ARGS(ConfigShowArgs, mission, view_id)

struct ConfigSetArgs {
  std::string mission;
  std::optional<std::string> file;
  bool stdin = false;
};
QUARN_ARGS(ConfigSetArgs, mission, file, stdin)

struct ConfigCommand {
  std::variant<ConfigShowArgs, ConfigSetArgs> cmd;
  static constexpr std::array<std::string_view, 2> words{"show", "set"};
};

struct ViewCommand {
  std::variant<ViewListArgs, ViewAddArgs, ViewSortArgs, ConfigCommand> cmd;
  // "config" stands for a nested group, so its alternative is another command struct and not a set
  // of arguments.
  static constexpr std::array<std::string_view, 4> words{"list", "add", "sort", "config"};
};

struct MissionCommand {
  std::variant<ListArgs, CreateArgs, DeleteArgs, FieldsArgs, ResourcesArgs, MemberCommand, ViewCommand> cmd;
  // Insert a new word at the same position as its type in the variant; a shift would pair words
  // with the wrong arguments.
  static constexpr std::array<std::string_view, 7> words{"list",      "create", "delete", "fields",
                                                         "resources", "member", "view"};
};

}  // namespace quarn::cli::mission
