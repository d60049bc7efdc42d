#pragma once
// The program's own hand-laid help pages for the root and for command groups,
// answered before any parsing. Names and about texts come from the top-level
// entry table or the live command tree; the arrangement from fixed tables.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/tree/model.h"

namespace quarn::cli {

struct HelpRow {
  std::string name;
  std::string description;
};

// The root page, from the top-level entry table (no tree is built).
std::string render_root_help();
// The root page for a given tree; equals the above for build_root_command().
std::string render_root_help(const Command& root);

// Title, one aligned row per entry (names counted in bytes), an empty line.
void print_help_section(std::string& page, std::string_view title, const std::vector<HelpRow>& rows);

// Position in the root-help order; the largest number when absent.
std::size_t root_help_rank(std::string_view name);
std::size_t help_name_width(std::string_view name);

// Sub-commands in definition order without hidden ones and the parser's `help`.
std::vector<const Command*> listed_subcommands(const Command& cmd);

// The documentation site (root) and a group's page on it.
std::string docs_root_url();
std::string docs_group_url(std::string_view group);

}  // namespace quarn::cli
