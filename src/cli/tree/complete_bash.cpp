// The bash script: a case over the words so far, then one over the command reached.
#include <string>
#include <string_view>
#include <vector>

#include "cli/tree/complete.h"
#include "cli/tree/complete_nodes.h"
#include "cli/tree/text_util.h"

namespace quarn::cli {

using namespace completion_detail;

namespace {

// Names a command in the script's cmd variable: quarnctl with the words repo and list gives
// quarnctl__subcmd__repo__subcmd__list. filter_bash_completion looks for labels of this shape, so
// the two must change together.
std::string bash_label(std::string_view bin, const std::vector<std::string>& words) {
  std::string s(bin);
  for (auto& w : words) s += "__subcmd__" + w;
  return s;
}

// Escapes the four characters that would end the double-quoted string or start an expansion inside
// it.
std::string bash_dq(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  append_escaped(
      out, s, [](char c) { return c == '"' || c == '\\' || c == '$' || c == '`'; }, put_backslashed);
  return out;
}

std::string bash_value_arm(const Arg& a) {
  switch (value_kind(a)) {
    case ValueKind::Words:
      return "COMPREPLY=($(compgen -W \"" + bash_dq(join(possible_words(a), " ")) + "\" -- \"${cur}\"))";
    // The filenames option makes bash treat the matches as paths, for example adding a slash to
    // directories; the redirect hides the error where compopt does not exist.
    case ValueKind::File: return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"${cur}\"))";
    case ValueKind::Dir: return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"${cur}\"))";
    case ValueKind::Command: return "COMPREPLY=($(compgen -c -- \"${cur}\"))";
    default: return "COMPREPLY=($(compgen -f -- \"${cur}\"))";
  }
}

}  // namespace

// Walks the tree twice: first for the transitions from one command label to the next, then for one
// completion arm per command.
std::string generate_bash(const Command& root, std::string_view bin) {
  std::string fn = "_";
  fn += fn_ident(bin);
  std::string out;
  out.reserve(1 << 16);
  out += fn + "() {\n";
  out += "    local i cur prev opts cmd\n    COMPREPLY=()\n";
  out += "    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n    prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n";
  out += "    cmd=\"\"\n    opts=\"\"\n\n";
  // The slice stops before the word under the cursor, so a half-typed word cannot change the
  // command. For `quarnctl repo li`, cmd goes from empty to quarnctl to quarnctl__subcmd__repo,
  // and li is left to complete.
  out += "    for i in \"${COMP_WORDS[@]:0:COMP_CWORD}\"; do\n        case \"${cmd},${i}\" in\n";
  out += "            \",$1\")\n                cmd=\"" + std::string(bin) + "\"\n                ;;\n";
  for_each_node(root, [&](const Node& n) {
    std::string here = bash_label(bin, n.words);
    for (auto& s : n.cmd().subcommands) {
      if (s.hidden) continue;
      // Aliases, hidden ones too, lead to the label of the primary name, so one arm in the second
      // case serves all spellings.
      std::vector<std::string> names{s.name};
      for (auto& a : s.visible_aliases) names.push_back(a);
      for (auto& a : s.hidden_aliases) names.push_back(a);
      auto words = n.words;
      words.push_back(s.name);
      std::string to = bash_label(bin, words);
      for (auto& nm : names)
        out += "            " + here + "," + nm + ")\n                cmd=\"" + to + "\"\n                ;;\n";
    }
  });
  out += "            *)\n                ;;\n        esac\n    done\n\n";
  out += "    case \"${cmd}\" in\n";
  for_each_node(root, [&](const Node& n) {
    std::vector<std::string> opts = option_words(n);
    for (auto& s : sub_words(n.cmd(), true)) opts.push_back(s.word);
    out += "        " + bash_label(bin, n.words) + ")\n";
    // Written on a single line holding opts=", which filter_bash_completion uses to find the word
    // list.
    out += "            opts=\"" + bash_dq(join(opts, " ")) + "\"\n";
    bool group = !n.cmd().subcommands.empty();
    // Index 0 is the program, so the word right after this command has index words + 1: 1 for the
    // root, 2 for a command one level down. There the whole list is offered even without a leading
    // dash.
    if (group)
      out +=
          "            if [[ ${cur} == -* || ${COMP_CWORD} -eq " + std::to_string(n.words.size() + 1) + " ]] ; then\n";
    else out += "            if [[ ${cur} == -* ]] ; then\n";
    out +=
        "                COMPREPLY=( $(compgen -W \"${opts}\" -- \"${cur}\") )\n                return 0\n            "
        "fi\n";
    // Reached when the test above did not return; the word before the cursor then tells whether an
    // option is waiting for its value.
    out += "            case \"${prev}\" in\n";
    for (auto* a : n.args) {
      if (a->kind != ArgKind::Option) continue;
      // Every visible spelling needs its own arm, since prev holds the word exactly as typed.
      std::vector<std::string> names;
      if (!a->long_name.empty()) names.push_back("--" + a->long_name);
      for (auto& l : a->visible_long_aliases) names.push_back("--" + l);
      if (a->short_name) names.push_back(std::string("-") + a->short_name);
      for (char c : a->visible_short_aliases) names.push_back(std::string("-") + c);
      for (auto& nm : names) {
        out += "                " + nm + ")\n";
        out += "                    " + bash_value_arm(*a) + "\n";
        out += "                    return 0\n                    ;;\n";
      }
    }
    out += "                *)\n                    COMPREPLY=()\n                    ;;\n            esac\n";
    // A leaf whose positionals have a value hint completes those values.
    std::string fallback = "COMPREPLY=( $(compgen -W \"${opts}\" -- \"${cur}\") )";
    if (!group) {
      for (auto* a : n.args) {
        if (a->kind != ArgKind::Positional) continue;
        auto kind = value_kind(*a);
        if (kind == ValueKind::Words || kind == ValueKind::File || kind == ValueKind::Dir || kind == ValueKind::Command)
          fallback = bash_value_arm(*a);
        // The first positional alone decides the fallback; one without a usable hint leaves the
        // word list in place.
        break;
      }
    }
    out += "            " + fallback + "\n            return 0\n            ;;\n";
  });
  out += "    esac\n}\n\n";
  // nosort, which keeps the order of the word list, exists from bash 4.4 on: 4.3 takes the else
  // branch, 4.4 and 5.0 the first.
  out +=
      "if [[ \"${BASH_VERSINFO[0]}\" -eq 4 && \"${BASH_VERSINFO[1]}\" -ge 4 || \"${BASH_VERSINFO[0]}\" -gt 4 ]]; "
      "then\n";
  out += "    complete -F " + fn + " -o nosort -o bashdefault -o default " + std::string(bin) + "\n";
  out += "else\n    complete -F " + fn + " -o bashdefault -o default " + std::string(bin) + "\nfi\n";
  return out;
}

}  // namespace quarn::cli
