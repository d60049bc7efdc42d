// The clean-up of a generated script: invalid UTF-8 repaired, and the four
// global options dropped from the `completion` command's section.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "cli/tree/complete.h"
#include "util/text.h"

namespace quarn::cli {
namespace {

// The views point into s, which must outlive them. A final newline adds no empty line: "a\r\nb\n"
// gives "a" and "b".
std::vector<std::string_view> split_lines(std::string_view s) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < s.size()) {
    auto nl = s.find('\n', start);
    std::string_view line = s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

// The range from tab to carriage return also covers newline, vertical tab and form feed, without
// depending on the locale.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}
std::string_view ltrim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  return s;
}

// Removes every occurrence in one left-to-right pass: text that comes
// together only once a match is gone stays.
void replace_all(std::string& s, std::string_view from) {
  // `from` must not be empty, or pos would stop advancing. Every hit therefore leaves pos above 0,
  // and pos == 0 after the loop means nothing matched and s can stay as it is.
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size())
    out.append(s, pos, hit - pos);
  if (pos == 0) return;
  out.append(s, pos);
  s = std::move(out);
}

}  // namespace

std::string filter_bash_completion(std::string_view script) {
  std::string out;
  out.reserve(script.size());
  // in_section spans the completion arm of the script's second case; skipping spans one option arm
  // inside it.
  bool in_section = false, skipping = false;
  for (std::string_view line : split_lines(script)) {
    std::string_view t = trim(line);
    // The whole trimmed line is compared, so the assignment cmd="quarnctl__subcmd__completion" in
    // the first case does not open the section.
    if (t == "quarnctl__subcmd__completion)") {
      in_section = true;
    } else if (!in_section) {
    } else if (ltrim(line).substr(0, 18) == "quarnctl__subcmd__") {
      // The 18 characters are the length of quarnctl__subcmd__, the start of any sub-command's
      // label. The label that ends the section is itself still written below.
      in_section = false;
    } else if (skipping) {
      // Drops the arm up to and including its ;; so that no stray terminator remains in the case.
      if (t == ";;") skipping = false;
      continue;
    } else if (line.find("opts=\"") != std::string_view::npos) {
      std::string s(line);
      // The leading space goes with the word, which keeps single separators: "-h --repo --json
      // --help" becomes "-h --help".
      replace_all(s, " --domain");
      replace_all(s, " --repo");
      replace_all(s, " --json");
      replace_all(s, " --jq");
      out += s;
      out += '\n';
      continue;
    } else if (t == "--domain)" || t == "--repo)" || t == "--jq)") {
      skipping = true;
      continue;
    }
    out += line;
    out += '\n';
  }
  return out;
}

std::string filter_fish_completion(std::string_view script) {
  std::string out;
  out.reserve(script.size());
  for (std::string_view line : split_lines(script)) {
    // The spaces around each option name stop a longer name from matching; generate_fish puts more
    // text after every long name, so the trailing space is there.
    if (line.find("__fish_quarnctl_using_subcommand completion") != std::string_view::npos &&
        (line.find(" -l domain ") != std::string_view::npos || line.find(" -l repo ") != std::string_view::npos ||
         line.find(" -l json ") != std::string_view::npos || line.find(" -l jq ") != std::string_view::npos))
      continue;
    out += line;
    out += '\n';
  }
  return out;
}

std::string filter_completion_section(std::string_view script, std::string_view marker,
                                      const std::array<std::string_view, 4>& needles) {
  std::string out;
  out.reserve(script.size());
  bool in_block = false;
  for (std::string_view line : split_lines(script)) {
    // Tested first, so the marker line opens the block and is written out. Lines holding a needle
    // are dropped from there to the next line that is just a closing brace; elsewhere they stay.
    if (line.find(marker) != std::string_view::npos) {
      in_block = true;
    } else if (!in_block) {
    } else if (trim(line) == "}") {
      in_block = false;
    } else {
      bool hit = false;
      for (auto n : needles) hit = hit || line.find(n) != std::string_view::npos;
      if (hit) continue;
    }
    out += line;
    out += '\n';
  }
  return out;
}

std::string postprocess_completion(ShellKind shell, std::string_view script) {
  // Declared outside the if because text may view it until the filter has built its own result. A
  // valid script is read in place without this copy.
  std::string repaired;
  std::string_view text = script;
  if (!util::is_valid_utf8(script)) {
    repaired = util::repair_utf8(script);
    text = repaired;
  }
  switch (shell) {
    case ShellKind::Bash: return filter_bash_completion(text);
    case ShellKind::Fish: return filter_fish_completion(text);
    case ShellKind::PowerShell:
      return filter_completion_section(text, "'quarnctl;completion' {",
                                       {"[CompletionResult]::new('--domain'", "[CompletionResult]::new('--repo'",
                                        "[CompletionResult]::new('--json'", "[CompletionResult]::new('--jq'"});
    case ShellKind::Elvish:
      // This marker and the needles repeat what generate_elvish writes for the completion command,
      // so a change of layout there must be made here too.
      return filter_completion_section(text, "'quarnctl;completion'= {",
                                       {"cand --domain ", "cand --repo ", "cand --json ", "cand --jq "});
    case ShellKind::Zsh: return std::string(text);
  }
  return std::string(text);
}

}  // namespace quarn::cli
