#pragma once
// Parse results: for each command level, the values stored under each argument
// id (already converted and checked by the parser) and the chosen sub-command.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::cli {

enum class ValueSource { Default, Env, CommandLine };

struct Matches {
  struct Entry {
    std::vector<std::string> values;  // in command-line order; flags store "true"/"false"
    ValueSource source = ValueSource::Default;
    int occurrences = 0;  // times given on the command line
  };
  std::map<std::string, Entry, std::less<>> args;
  std::string sub_name;               // canonical name of the chosen sub-command; empty: none
  std::unique_ptr<Matches> sub;       // its own results
  std::vector<std::string> external;  // words of an external sub-command (after its name)

  const Entry* find(std::string_view id) const {
    auto it = args.find(id);
    return it == args.end() ? nullptr : &it->second;
  }
  Entry* find(std::string_view id) {
    auto it = args.find(id);
    return it == args.end() ? nullptr : &it->second;
  }
  // Given on the command line or from the environment (not just a default).
  bool present(std::string_view id) const {
    auto* e = find(id);
    return e && e->source != ValueSource::Default;
  }
};

}  // namespace quarn::cli
