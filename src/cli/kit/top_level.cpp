/*
 * Looks up words in kTopLevelEntries and builds a Command from an entry's word, description and
 * aliases. The lookup also accepts aliases, visible or hidden, while building takes the main word
 * alone.
 */
#include "cli/kit/top_level.h"

#include <stdexcept>
#include <string>

namespace quarn::cli {

// Returns a pointer into the table, or null when nothing matches; the first matching entry in
// table order wins. Empty alias slots are skipped, so an empty word can't match one.
const TopLevelEntry* find_top_level_entry(std::string_view word) {
  for (const auto& e : kTopLevelEntries) {
    if (e.word == word) return &e;
    for (auto a : e.visible_aliases)
      if (!a.empty() && a == word) return &e;
    for (auto a : e.hidden_aliases)
      if (!a.empty() && a == word) return &e;
  }
  return nullptr;
}

Command top_level_command(std::string_view word) {
  for (const auto& e : kTopLevelEntries) {
    if (e.word != word) continue;
    Command c{std::string(e.word)};
    c.about = e.about;
    for (auto a : e.visible_aliases)
      if (!a.empty()) c.visible_aliases.emplace_back(a);
    for (auto a : e.hidden_aliases)
      if (!a.empty()) c.hidden_aliases.emplace_back(a);
    return c;
  }
  // An alias ends here too, since only main words are compared above.
  throw std::logic_error("not a top-level command word: " + std::string(word));
}

}  // namespace quarn::cli
