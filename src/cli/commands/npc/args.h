/*
 * Argument records for the npc subcommands, with the functions that fill them from parsed matches.
 * The three query commands embed the same QueryArgs, filled by one shared extractor, and then take
 * their own options; search stands apart with a keyword and a limit.
 */
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/tree/extract.h"

namespace quarn::cli::npc {

// The query options shared by `actions`, `commits` and `prs`.
struct QueryArgs {
  std::optional<std::string> npc;
  std::optional<std::string> npc_slug;
  std::optional<std::string> since;
  std::optional<std::string> until;
  int64_t page = 1;
  int64_t limit = 20;
};
QueryArgs extract_npc_query_args(Matches& m);

struct ActionsArgs {
  QueryArgs query;
  std::optional<std::string> event;
  std::optional<std::string> trigger;
};
inline void extract_args(Matches& m, ActionsArgs& out) {
  out.query = extract_npc_query_args(m);
  take(m, "event", out.event);
  take(m, "trigger", out.trigger);
}

struct CommitsArgs {
  QueryArgs query;
};
inline void extract_args(Matches& m, CommitsArgs& out) { out.query = extract_npc_query_args(m); }

struct PrsArgs {
  QueryArgs query;
  std::optional<std::string> state;
};
inline void extract_args(Matches& m, PrsArgs& out) {
  out.query = extract_npc_query_args(m);
  take(m, "state", out.state);
}

struct SearchArgs {
  std::string keyword;
  int64_t limit = 20;
};
QUARN_ARGS(SearchArgs, keyword, limit)

struct NpcCommand {
  // Holds the arguments of exactly one subcommand; the active alternative tells which.
  std::variant<ActionsArgs, CommitsArgs, PrsArgs, SearchArgs> cmd;
  // In the same order as the variant's alternatives, so index 2 is "prs" and PrsArgs; a new
  // subcommand needs the same position in both.
  static constexpr std::array<std::string_view, 4> words{"actions", "commits", "prs", "search"};
};

}  // namespace quarn::cli::npc
