/*
 * Turns the parsed matches of the knowledge subcommands into typed structs, one per subcommand,
 * gathered in a variant. Values are moved over by extract_args overloads; the query one is written
 * by hand because its score arrives as text and must be converted.
 */
#pragma once
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/tree/extract.h"

namespace quarn::cli::knowledge {

struct QueryArgs {
  std::string query;
  std::optional<double> score_threshold;
  std::optional<int32_t> top_k;
};

// Reads a decimal or exponent-notation number; the definition's value check
// has already accepted the text.
std::optional<double> parse_score(const std::string& text);

inline void extract_args(Matches& m, QueryArgs& out) {
  take(m, "query", out.query);
  std::optional<std::string> score;
  take(m, "score_threshold", score);
  // Cleared first, so a reused output struct does not keep an earlier threshold when the option is
  // not given.
  out.score_threshold.reset();
  if (score) {
    out.score_threshold = parse_score(*score);
    if (!out.score_threshold)
      throw ExtractError(ExtractErrorKind::ValueValidation, "invalid value '" + *score + "' for 'score_threshold'");
  }
  take(m, "top_k", out.top_k);
}

struct DeleteArgs {
  bool yes = false;
};
QUARN_ARGS(DeleteArgs, yes)

// `view` and `models` take no arguments.
struct View {};
inline void extract_args(Matches&, View&) {}
struct Models {};
inline void extract_args(Matches&, Models&) {}

struct KnowledgeCommand {
  // The alternatives and words run in the same order, so index 1 is both QueryArgs and "query".
  // Add or move entries in both together.
  std::variant<View, QueryArgs, Models, DeleteArgs> cmd;
  static constexpr std::array<std::string_view, 4> words{"view", "query", "models", "delete"};
};

}  // namespace quarn::cli::knowledge
