// The fish script: the command path of the line so far, then one complete line per word.
#include <string>
#include <string_view>
#include <vector>

#include "cli/tree/complete.h"
#include "cli/tree/complete_nodes.h"
#include "cli/tree/text_util.h"

namespace quarn::cli {

using namespace completion_detail;

namespace {

// Inside fish single quotes just the quote and the backslash need escaping; a dollar sign is
// already literal.
std::string fish_sq(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  out += '\'';
  append_escaped(
      out, s, [](char c) { return c == '\'' || c == '\\'; }, put_backslashed);
  out += '\'';
  return out;
}

}  // namespace

std::string generate_fish(const Command& root, std::string_view bin) {
  std::string b(bin);
  // The identifier form goes into function and variable names, while the plain name is what
  // `complete -c` must be given.
  std::string id = fn_ident(bin);
  std::string pathfn = "__fish_" + id + "_path";
  std::string using_fn = "__fish_" + id + "_using_subcommand";
  std::string out;
  out.reserve(1 << 16);
  // The command path of the line so far: sub-command words (aliases mapped
  // to their names), skipping options and the values of value options.
  out += "function " + pathfn + "\n    set -l words (commandline -opc)\n    set -e words[1]\n    set -l path ''\n";
  // A value option sets skip, so the next word is passed over: in `--domain repo`, repo is not
  // taken for a sub-command.
  out +=
      "    set -l skip 0\n    for w in $words\n        if test $skip -eq 1\n            set skip 0\n            "
      "continue\n        end\n";
  // Path and word are matched together, so a word counts just where it is defined: list under repo
  // is "repo:list", and repo at the root, where the path is empty, is ":repo".
  out += "        switch \"$path:$w\"\n";
  for_each_node(root, [&](const Node& n) {
    std::string here = join(n.words, " ");
    for (auto& s : n.cmd().subcommands) {
      if (s.hidden) continue;
      // All spellings share one case line that sets the primary name, so the conditions below need
      // to know that name alone.
      std::vector<std::string> names{s.name};
      for (auto& a : s.visible_aliases) names.push_back(a);
      for (auto& a : s.hidden_aliases) names.push_back(a);
      std::string to = here.empty() ? s.name : here + " " + s.name;
      out += "            case";
      for (auto& nm : names) append_all(out, " ", fish_sq(here + ":" + nm));
      out += "\n                set path " + fish_sq(to) + "\n";
    }
    auto forms = value_option_forms(n);
    // A case line without patterns is avoided for commands that have no value options.
    if (!forms.empty()) {
      out += "            case";
      for (auto& f : forms) append_all(out, " ", fish_sq(here + ":" + f));
      out += "\n                set skip 1\n";
    }
  });
  out += "        end\n    end\n    echo $path\nend\n\n";
  out += "function " + using_fn + "\n    set -l line (commandline -opc)\n";
  // Every complete line below runs this test, so the path is worked out once per command line and
  // kept in global variables until the line changes.
  out += "    if not set -q __fish_" + id + "_cached_line; or test \"$line\" != \"$__fish_" + id + "_cached_line\"\n";
  out += "        set -g __fish_" + id + "_cached_line \"$line\"\n";
  out += "        set -g __fish_" + id + "_cached_path (" + pathfn + ")\n    end\n";
  // Quoting joins the arguments with spaces, so `repo list` is compared with the whole path. The
  // match is exact: entries of repo do not show up once list has been reached.
  out += "    test \"$__fish_" + id + "_cached_path\" = \"$argv\"\nend\n\n";
  // Called without arguments, the test compares the path with an empty string and so holds while
  // no sub-command has been given.
  out += "function __fish_" + id + "_needs_command\n    " + using_fn + "\nend\n\n";
  for_each_node(root, [&](const Node& n) {
    // filter_fish_completion finds the completion command's lines by this condition text, function
    // name and first word included.
    std::string cond = n.words.empty() ? "__fish_" + id + "_needs_command" : using_fn + " " + join(n.words, " ");
    std::string head = "complete -c " + b + " -n \"" + cond + "\"";
    for (auto* a : n.args) {
      std::string line = head;
      if (a->kind == ArgKind::Positional) {
        switch (value_kind(*a)) {
          case ValueKind::Words: line += " -f -a \"" + join(possible_words(*a), " ") + "\""; break;
          case ValueKind::Dir: line += " -f -a \"(__fish_complete_directories)\""; break;
          case ValueKind::Command: line += " -f -a \"(__fish_complete_command)\""; break;
          case ValueKind::File: line += " -F"; break;
          // Continues the loop over the arguments, so a positional without a usable hint gets no
          // line at all; an option in the same case still gets its line below.
          default: continue;
        }
        out += line + " -d " + fish_sq(arg_help(*a)) + "\n";
        continue;
      }
      if (a->short_name) line += std::string(" -s ") + a->short_name;
      for (char c : a->visible_short_aliases) line += std::string(" -s ") + c;
      if (!a->long_name.empty()) line += " -l " + a->long_name;
      for (auto& l : a->visible_long_aliases) line += " -l " + l;
      if (a->kind == ArgKind::Option) {
        // -r tells fish that a value must follow; -f then keeps file names out of the offers, and
        // -F asks for them.
        line += " -r";
        switch (value_kind(*a)) {
          case ValueKind::Words: line += " -f -a \"" + join(possible_words(*a), " ") + "\""; break;
          case ValueKind::Dir: line += " -f -a \"(__fish_complete_directories)\""; break;
          case ValueKind::Command: line += " -f -a \"(__fish_complete_command)\""; break;
          case ValueKind::File: line += " -F"; break;
          default: break;
        }
      }
      out += line + " -d " + fish_sq(arg_help(*a)) + "\n";
    }
    // Help and version come from the node's builtin flags, with a single line covering whichever
    // of the short and long forms exist.
    if (n.builtin.help_short || n.builtin.help_long)
      out +=
          head + (n.builtin.help_short ? " -s h" : "") + (n.builtin.help_long ? " -l help" : "") + " -d 'Print help'\n";
    if (n.builtin.version_short || n.builtin.version_long)
      out += head + (n.builtin.version_short ? " -s V" : "") + (n.builtin.version_long ? " -l version" : "") +
             " -d 'Print version'\n";
    // An entry without a command behind it gets the fixed help description instead of an about
    // text.
    for (auto& s : sub_words(n.cmd(), true))
      out += head + " -f -a " + fish_sq(s.word) + " -d " +
             fish_sq(s.cmd ? cmd_about(*s.cmd) : "Print this message or the help of the given subcommand(s)") + "\n";
  });
  return out;
}

}  // namespace quarn::cli
