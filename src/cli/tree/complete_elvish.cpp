// The elvish script: an argument completer over maps of the same tables.
#include <string>
#include <string_view>
#include <vector>

#include "cli/tree/complete.h"
#include "cli/tree/complete_tables.h"
#include "cli/tree/text_util.h"

namespace quarn::cli {

using namespace completion_detail;

namespace {
// Elvish writes a quote inside a single-quoted string by doubling it, as PowerShell does, so one
// helper serves both.
std::string elv_sq(std::string_view s) { return ps_sq(s); }
}  // namespace

std::string generate_elvish(const Command& root, std::string_view bin) {
  std::string b(bin);
  std::string out;
  out.reserve(1 << 16);
  out += "use builtin;\nuse str;\n\n";
  out += "set edit:completion:arg-completer[" + b + "] = {|@words|\n";
  out += "    fn cand {|text desc|\n        edit:complex-candidate $text &display=$text'  '$desc\n    }\n";
  out += "    var transitions = [\n";
  // Keys join the command path and the next word with ';', matching the lookup of $command';'$word
  // below.
  for (auto& [from, to] : transitions(root, bin)) out += "        &" + elv_sq(from) + "=" + elv_sq(to) + "\n";
  out += "    ]\n";
  auto tables = value_tables(root, bin);
  out += "    var values = [\n";
  for (auto& [key, words] : tables.words) {
    std::vector<std::string> q;
    for (auto& w : words) q.push_back(elv_sq(w));
    out += "        &" + elv_sq(key) + "=[" + join(q, " ") + "]\n";
  }
  out += "    ]\n    var paths = [\n";
  for (auto& key : tables.paths) out += "        &" + elv_sq(key) + "=$true\n";
  out += "    ]\n";
  out += "    var command = " + elv_sq(b) + "\n";
  // The slice leaves out the program and the word being typed. A word without a transition, such
  // as a positional, leaves the command unchanged.
  out += "    for word $words[1..-1] {\n        if (str:has-prefix $word '-') {\n            continue\n        }\n";
  out += "        var next = $command';'$word\n        if (has-key $transitions $next) {\n";
  out += "            set command = $transitions[$next]\n        }\n    }\n";
  // With more than two words, $words[-2] is at least the first word after the program, so the
  // program itself is not looked up as an option.
  out += "    if (> (count $words) 2) {\n        var key = $command';'$words[-2]\n";
  // Paths and fixed values return at once, so the command's own candidates are not mixed in with
  // an option's values.
  out +=
      "        if (has-key $paths $key) {\n            edit:complete-filename $words[-1]\n            return\n        "
      "}\n";
  out +=
      "        if (has-key $values $key) {\n            for v $values[$key] {\n                edit:complex-candidate "
      "$v\n            }\n            return\n        }\n    }\n";
  out += "    var completions = [\n";
  for_each_node(root, [&](const Node& n) {
    out += "        &" + elv_sq(semi_path(bin, n.words)) + "= {\n";
    // The word is written bare and followed by a space because postprocess_completion searches for
    // text such as `cand --repo `.
    for (auto& c : candidates(n)) out += "            cand " + c.word + " " + elv_sq(c.help) + "\n";
    out += "        }\n";
  });
  out += "    ]\n";
  out += "    if (has-key $completions $command) {\n        $completions[$command]\n    }\n}\n";
  return out;
}

}  // namespace quarn::cli
