// The PowerShell script: a native argument completer over ordinal tables.
#include <string>
#include <string_view>
#include <vector>

#include "cli/tree/complete.h"
#include "cli/tree/complete_tables.h"
#include "cli/tree/text_util.h"

namespace quarn::cli {

using namespace completion_detail;

// Writes the script in two halves: first the lookup tables, then code that replays the typed words
// over them to find the current command, and last a switch with one case per command. Table keys
// and case labels both come from semi_path, so they must keep the same form.
std::string generate_powershell(const Command& root, std::string_view bin) {
  std::string b(bin);
  std::string out;
  out.reserve(1 << 16);
  out += "using namespace System.Management.Automation\nusing namespace System.Management.Automation.Language\n\n";
  out += "Register-ArgumentCompleter -Native -CommandName " + ps_sq(b) + " -ScriptBlock {\n";
  out += "    param($wordToComplete, $commandAst, $cursorPosition)\n\n";
  // Ordinal tables: PowerShell's literal hashtables ignore case, and -f / -F differ.
  out += "    $transitions = [System.Collections.Hashtable]::new([System.StringComparer]::Ordinal)\n";
  // Assigning by index lets a repeated key overwrite the earlier entry where adding it would raise
  // an error when the script runs.
  for (auto& [from, to] : transitions(root, bin)) out += "    $transitions[" + ps_sq(from) + "] = " + ps_sq(to) + "\n";
  auto tables = value_tables(root, bin);
  out += "    $values = [System.Collections.Hashtable]::new([System.StringComparer]::Ordinal)\n";
  for (auto& [key, words] : tables.words) {
    std::vector<std::string> q;
    for (auto& w : words) q.push_back(ps_sq(w));
    out += "    $values[" + ps_sq(key) + "] = @(" + join(q, ", ") + ")\n";
  }
  out += "    $paths = [System.Collections.Hashtable]::new([System.StringComparer]::Ordinal)\n";
  for (auto& key : tables.paths) out += "    $paths[" + ps_sq(key) + "] = $true\n";
  out += "    $commandElements = $commandAst.CommandElements\n    $command = " + ps_sq(b) + "\n    $prevWord = ''\n";
  // Element 0 is the program's own name, already covered by the starting value of $command.
  out += "    for ($i = 1; $i -lt $commandElements.Count; $i++) {\n";
  out += "        $element = $commandElements[$i]\n";
  // Stops at the word the cursor is in or touches, so the text still being completed counts
  // neither as a step nor as the previous word.
  out += "        if ($element.Extent.EndOffset -ge $cursorPosition) {\n            break\n        }\n";
  // Recorded ahead of the filter below, because an option such as --shell does not move the
  // command but is needed for the value lookup.
  out += "        $prevWord = $element.Extent.Text\n";
  out += "        if ($element -isnot [StringConstantExpressionAst] -or\n";
  out += "            $element.StringConstantType -ne [StringConstantType]::BareWord -or\n";
  out += "            $element.Value.StartsWith('-')) {\n            continue\n        }\n";
  out += "        $next = $command + ';' + $element.Value\n";
  // A word with no transition, such as a positional value, leaves $command where it was.
  out +=
      "        if ($transitions.ContainsKey($next)) {\n            $command = $transitions[$next]\n        }\n    "
      "}\n\n";
  out += "    $valueKey = $command + ';' + $prevWord\n";
  // Returning nothing lets PowerShell fall back to its own file name completion.
  out += "    if ($paths.ContainsKey($valueKey)) {\n        return\n    }\n";
  out += "    if ($values.ContainsKey($valueKey)) {\n";
  out += "        $values[$valueKey] | Where-Object { $_ -like \"$wordToComplete*\" } | ForEach-Object {\n";
  out +=
      "            [CompletionResult]::new($_, $_, [CompletionResultType]::ParameterValue, $_)\n        }\n        "
      "return\n    }\n\n";
  out += "    $completions = @(switch ($command) {\n";
  for_each_node(root, [&](const Node& n) {
    out += "        " + ps_sq(semi_path(bin, n.words)) + " {\n";
    for (auto& c : candidates(n)) {
      // The CompletionResult constructor rejects an empty tooltip, so the word stands in when
      // there is no help.
      std::string tip = c.help.empty() ? c.word : c.help;
      out += "            [CompletionResult]::new(" + ps_sq(c.word) + ", " + ps_sq(c.word) +
             ", [CompletionResultType]::" + (c.option ? "ParameterName" : "ParameterValue") + ", " + ps_sq(tip) + ")\n";
    }
    out += "            break\n        }\n";
  });
  out += "    })\n\n";
  // Filtering comes after the switch, so the cases can list their candidates without regard to
  // what was typed.
  out +=
      "    $completions.Where{ $_.CompletionText -like \"$wordToComplete*\" } |\n        Sort-Object -Property "
      "ListItemText\n}\n";
  return out;
}

}  // namespace quarn::cli
