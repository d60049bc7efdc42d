/*
 * Plain argument records for the registry commands, nested the way the command line is:
 * RegistryCommand holds one alternative per subcommand, and its member, package and tag
 * alternatives hold a variant of their own. Each leaf struct is followed by a QUARN_ARGS line
 * naming its fields. run_registry_command in inline.cpp takes the finished RegistryCommand and
 * visits its variant to choose what to run. The field names match the argument ids given in
 * define.cpp, so a change to one side has to be made on the other.
 */
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/tree/extract.h"

namespace quarn::cli::registry {

struct ListArgs {
  std::string group;
  // An empty optional means the option was not given, and run_list then leaves it out of the
  // query. The plain bool desc has no such third state and is sent either way.
  std::optional<std::string> registry_type;
  std::optional<std::string> search;
  std::optional<std::string> order_by;
  bool desc = false;
};
QUARN_ARGS(ListArgs, group, registry_type, search, order_by, desc)

struct DeleteArgs {
  std::string registry;
  bool yes = false;
};
QUARN_ARGS(DeleteArgs, registry, yes)

struct AddArgs {
  std::string registry;
  std::string username;
  std::string role;
};
QUARN_ARGS(AddArgs, registry, username, role)

struct MemberCommand {
  std::variant<AddArgs> cmd;
  // The word at an index belongs to the alternative of cmd at the same index.
  static constexpr std::array<std::string_view, 1> words{"add"};
};

struct PackageListArgs {
  std::string pkg_type;
  std::string registry;
  std::optional<std::string> name;
  std::optional<std::string> ordering;
};
QUARN_ARGS(PackageListArgs, pkg_type, registry, name, ordering)

struct PackageDetailArgs {
  std::string pkg_type;
  std::string name;
  std::string registry;
};
QUARN_ARGS(PackageDetailArgs, pkg_type, name, registry)

struct PackageEditArgs {
  std::string pkg_type;
  std::string name;
  std::string registry;
  std::string description;
};
QUARN_ARGS(PackageEditArgs, pkg_type, name, registry, description)

struct PackageDeleteArgs {
  std::string pkg_type;
  std::string name;
  std::string registry;
  bool yes = false;
};
QUARN_ARGS(PackageDeleteArgs, pkg_type, name, registry, yes)

struct PackageCommand {
  std::variant<PackageListArgs, PackageDetailArgs, PackageEditArgs, PackageDeleteArgs> cmd;
  // Same order as the variant above: index 3 is "delete" and PackageDeleteArgs. Inserting or
  // moving an alternative means moving its word too.
  static constexpr std::array<std::string_view, 4> words{"list", "detail", "edit", "delete"};
};

struct TagListArgs {
  std::string pkg_type;
  std::string name;
  std::string registry;
  std::optional<std::string> tag_name;
  std::optional<std::string> ordering;
};
QUARN_ARGS(TagListArgs, pkg_type, name, registry, tag_name, ordering)

struct TagDetailArgs {
  std::string pkg_type;
  std::string name;
  std::string tag;
  std::string registry;
  std::optional<std::string> arch;
};
QUARN_ARGS(TagDetailArgs, pkg_type, name, tag, registry, arch)

struct TagDeleteArgs {
  std::string pkg_type;
  std::string name;
  std::string tag;
  std::string registry;
  bool yes = false;
};
QUARN_ARGS(TagDeleteArgs, pkg_type, name, tag, registry, yes)

struct TagProvenanceArgs {
  std::string pkg_type;
  std::string registry;
  std::string name;
  std::string tag;
};
QUARN_ARGS(TagProvenanceArgs, pkg_type, registry, name, tag)

struct TagSecurityArgs {
  std::string pkg_type;
  std::string name;
  std::string tag;
  std::string registry;
};
QUARN_ARGS(TagSecurityArgs, pkg_type, name, tag, registry)

struct TagCommand {
  std::variant<TagListArgs, TagDetailArgs, TagDeleteArgs, TagProvenanceArgs, TagSecurityArgs> cmd;
  // Five words for five alternatives, in step: index 3 is "provenance" and TagProvenanceArgs.
  static constexpr std::array<std::string_view, 5> words{"list", "detail", "delete", "provenance", "security"};
};

struct RegistryCommand {
  std::variant<ListArgs, DeleteArgs, MemberCommand, PackageCommand, TagCommand> cmd;
  // The words "member", "package" and "tag" at indexes 2 to 4 lead to nested command structs,
  // while "list" and "delete" lead straight to arguments.
  static constexpr std::array<std::string_view, 5> words{"list", "delete", "member", "package", "tag"};
};

}  // namespace quarn::cli::registry
