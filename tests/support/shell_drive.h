#pragma once
// Drives a real interactive zsh through a pseudo-terminal to read what Tab
// completion offers: shared by the completion tests of the generator and of
// the built binary.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::test {

struct ZshAsk {
  std::string line;          // typed after clearing the line; no single quotes
  std::string keys = "\\t";  // pressed after it, in zsh $'...' notation
};

// A zsh script that loads completions from `fpath`, types each line, presses
// its keys and prints what the shell printed in answer, followed by "@@".
// Nothing is timed: after the keys it presses one more, bound to a widget that
// prints a mark, and reads until the mark shows up (zle handles keys in order,
// so the completion's output has come by then), within a generous deadline.
inline std::string zsh_completion_driver(const std::filesystem::path& fpath, const std::vector<ZshAsk>& asks) {
  std::string d =
      "zmodload zsh/zpty\n"
      "zmodload zsh/zselect\n"
      "typeset -F SECONDS\n"
      "zpty z 'zsh -f -i'\n"
      // Reads until $1 shows up or 600 s pass (only a hang gets there); $out: what came before it.
      "await() { local chunk end=$(( SECONDS + 600 )); out='';"
      " while [[ $out != *\"$1\"* ]] && (( SECONDS < end )); do"
      " if zpty -r -t z chunk 2>/dev/null; then out+=$chunk; else zselect -t 1; fi; done;"
      " out=${out%%\"$1\"*}; }\n"
      "zpty -w z \"PS1='> '; fpath=(" +
      fpath.string() +
      " \\$fpath); autoload -Uz compinit; compinit -u -D; quarnctl() { :; }; unsetopt beep;"
      " answered() { print -n -- '<<answered>>'; }; zle -N answered; bindkey '^X^Z' answered;"
      " print -r -- 'compinit''-done'\"\n"
      "await compinit-done\n"
      "ask() { zpty -w -n z $'\\C-u'\"$1\"$2$'\\C-x\\C-z'; await '<<answered>>';"
      " print -r -- \"${out//$'\\e'/}\" | tr -d '\\r'; print -- '@@'; }\n";
  for (const auto& a : asks) d += "ask '" + a.line + "' $'" + a.keys + "'\n";
  d += "zpty -d z\n";
  return d;
}

// The pieces of `out` before each `marker`.
inline std::vector<std::string> split_at_marker(const std::string& out, std::string_view marker = "@@") {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (auto p = out.find(marker); p != std::string::npos; p = out.find(marker, start)) {
    pieces.push_back(out.substr(start, p - start));
    start = p + marker.size();
  }
  return pieces;
}

}  // namespace quarn::test
