// The zsh script: nested _arguments specs, one function per group of sub-commands.
#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/tree/complete.h"
#include "cli/tree/complete_nodes.h"

namespace quarn::cli {

using namespace completion_detail;

namespace {

// Closes the quoted string, adds an escaped quote and opens the string again, as a single-quoted
// shell string cannot hold a quote.
void put_zsh_quote(std::string& out, char) { out += "'\\''"; }

// Returns the inside of a quoted string only; the caller writes the surrounding quotes.
std::string zsh_sq(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  append_escaped(
      out, s, [](char c) { return c == '\''; }, put_zsh_quote);
  return out;
}
// Text inside an _arguments description: brackets and colons escaped, then
// single quotes as zsh_sq does (the added backslashes are never quotes, so
// one pass does both).
std::string zsh_desc(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  append_escaped(
      out, s, [](char c) { return c == '[' || c == ']' || c == ':' || c == '\\' || c == '\''; },
      [](std::string& o, char c) {
        if (c == '\'') put_zsh_quote(o, c);
        else put_backslashed(o, c);
      });
  return out;
}

// Gives the action part of an _arguments spec, already escaped for the single quotes that
// zsh_specs puts around the spec.
std::string zsh_action(const Arg& a) {
  switch (value_kind(a)) {
    case ValueKind::Words: {
      std::string s = "(";
      auto w = possible_words(a);
      for (std::size_t i = 0; i < w.size(); ++i) {
        if (i) s += ' ';
        for (char c : w[i]) {
          if (c == ' ' || c == '(' || c == ')' || c == ':' || c == '\\') s += '\\';
          s += c;
        }
      }
      // Quoting runs last, over the finished list, so that the backslashes added above are kept as
      // they are.
      return zsh_sq(s + ")");
    }
    case ValueKind::File: return "_files";
    case ValueKind::Dir: return "_files -/";
    case ValueKind::Command: return "_command_names -e";
    case ValueKind::Url: return "_urls";
    default: return "_default";
  }
}

// Falls back to the id in capitals, so an argument with the id shell and no value name shows as
// SHELL.
std::string value_name(const Arg& a) {
  if (!a.value_name.empty()) return a.value_name;
  std::string s = a.id;
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// For the program my-tool and the words repo, list this gives _my_tool__repo__list_commands.
// zsh_node calls these functions and generate_zsh defines them, so both must build the name here.
std::string zsh_fn(std::string_view bin, const std::vector<std::string>& words) {
  std::string s = "_";
  s += fn_ident(bin);
  for (auto& w : words) s += "__" + fn_ident(w);
  return s + "_commands";
}
// The name appears in the spec that sets $state and in the case label that tests it, and the two
// must match. Words repo, list under my-tool give my-tool-repo-list.
std::string zsh_state(const std::vector<std::string>& words, std::string_view bin) {
  std::string s(bin);
  for (auto& w : words) s += "-" + w;
  return s;
}

// Writes one continued line per option spelling, then the built-in flags, then the positionals in
// their declared order, which _arguments uses to number them.
void zsh_specs(std::string& out, const Node& n) {
  for (auto* a : n.args) {
    if (a->kind == ArgKind::Positional) continue;
    std::string help = zsh_desc(arg_help(*a));
    // A leading star lets _arguments offer the option again after it has been used once.
    std::string_view rep = (a->multiple || a->kind == ArgKind::Count) ? "*" : "";
    std::vector<std::string> shorts, longs;
    if (a->short_name) shorts.push_back(std::string(1, a->short_name));
    for (char c : a->visible_short_aliases) shorts.push_back(std::string(1, c));
    if (!a->long_name.empty()) longs.push_back(a->long_name);
    for (auto& l : a->visible_long_aliases) longs.push_back(l);
    if (a->kind == ArgKind::Option) {
      std::string tail;
      // The tail is the same for every spelling, so it is built once. A shell option with value
      // name string and the values bash and zsh gets :string:(bash zsh).
      append_all(tail, ":", zsh_desc(value_name(*a)), ":", zsh_action(*a));
      for (auto& s : shorts) append_all(out, "'", rep, "-", s, "+[", help, "]", tail, "' \\\n");
      for (auto& l : longs) append_all(out, "'", rep, "--", l, "=[", help, "]", tail, "' \\\n");
    } else {
      for (auto& s : shorts) append_all(out, "'", rep, "-", s, "[", help, "]' \\\n");
      for (auto& l : longs) append_all(out, "'", rep, "--", l, "[", help, "]' \\\n");
    }
  }
  if (n.builtin.help_short) out += "'-h[Print help]' \\\n";
  if (n.builtin.help_long) out += "'--help[Print help]' \\\n";
  if (n.builtin.version_short) out += "'-V[Print version]' \\\n";
  if (n.builtin.version_long) out += "'--version[Print version]' \\\n";
  for (auto* a : n.args) {
    if (a->kind != ArgKind::Positional) continue;
    // Name and help are joined before escaping, so a colon in either cannot end the message early.
    std::string msg = zsh_desc(value_name(*a) + (a->help.empty() ? "" : " -- " + arg_help(*a)));
    // The star marks a positional that takes all remaining words, and the extra colon marks an
    // optional one: a single optional argument starts with "::", a repeated required one with
    // "*:".
    std::string prefix = a->multiple ? (a->required ? "*:" : "*::") : (a->required ? ":" : "::");
    append_all(out, "'", prefix, msg, ":", zsh_action(*a), "' \\\n");
  }
}

// Emits the _arguments call for one command and, if it has sub-commands, a case that holds the
// same output for each of them, nested by recursion. The script's nesting thus follows the depth
// of the tree.
void zsh_node(std::string& out, const Node& n, std::string_view bin,
              const std::function<const Node*(const Command*)>& node_of) {
  out += "_arguments \"${_arguments_options[@]}\" : \\\n";
  zsh_specs(out, n);
  const Command& c = n.cmd();
  auto subs = sub_words(c, false);
  if (!subs.empty()) {
    // The first plain word is completed by this command's list function; the next line sends the
    // words after it to the state handled below.
    out += "\":: :" + zsh_fn(bin, n.words) + "\" \\\n";
    out += "\"*::: :->" + zsh_state(n.words, bin) + "\" \\\n";
  }
  out += "&& ret=0\n";
  if (subs.empty()) return;
  out += "case $state in\n(" + zsh_state(n.words, bin) + ")\n";
  // The "*:::" form cuts $words down to the words after the sub-command. Its name is put back in
  // front, where the nested _arguments expects a command, and CURRENT moves by one to stay on the
  // same word.
  out += "words=($line[1] \"${words[@]}\")\n(( CURRENT += 1 ))\n";
  out += "curcontext=\"${curcontext%:*:*}:" + zsh_state(n.words, bin) + "-command-$line[1]:\"\n";
  out += "case $line[1] in\n";
  for (auto& s : subs) {
    // The help entry has no node to recurse into, so it completes the names of its sibling
    // commands instead.
    if (!s.cmd) {
      out += "(help)\n_arguments \"${_arguments_options[@]}\" : \\\n\":: :" + zsh_fn(bin, n.words) +
             "\" \\\n&& ret=0\n;;\n";
      continue;
    }
    // One branch serves the canonical name and every alias, for example (remove|rm). Hidden
    // aliases are matched here although they are not offered as candidates.
    std::vector<std::string> names{s.cmd->name};
    for (auto& a : s.cmd->visible_aliases) names.push_back(a);
    for (auto& a : s.cmd->hidden_aliases) names.push_back(a);
    out += '(';
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i) out += '|';
      out += names[i];
    }
    out += ")\n";
    zsh_node(out, *node_of(s.cmd), bin, node_of);
    out += ";;\n";
  }
  out += "esac\n;;\nesac\n";
}

}  // namespace

// Collects all nodes first, since the script needs them twice: once nested inside the main
// function and once in a flat list of helper functions that describe the sub-commands of each
// group.
std::string generate_zsh(const Command& root, std::string_view bin) {
  std::vector<Node> nodes;
  // Taking the nodes over is allowed by for_each_node. Their pointers lead into the root's tree
  // and not into the nodes, so the move leaves them valid.
  for_each_node(root, [&](Node& n) { nodes.push_back(std::move(n)); });
  auto node_of = [&](const Command* c) -> const Node* {
    for (auto& n : nodes)
      if (&n.cmd() == c) return &n;
    return &nodes.front();
  };
  std::string b(bin);
  std::string fn = "_";
  fn += fn_ident(bin);
  std::string out;
  out.reserve(1 << 16);
  out += "#compdef " + b + "\n\nautoload -U is-at-least\n\n";
  out += fn + "() {\n    typeset -A opt_args\n    typeset -a _arguments_options\n    local ret=1\n\n";
  out +=
      "    if is-at-least 5.2; then\n        _arguments_options=(-s -S -C)\n    else\n        _arguments_options=(-s "
      "-C)\n    fi\n\n";
  out += "    local context curcontext=\"$curcontext\" state line\n";
  // Lookups by command are linear in the node list; index them once.
  std::vector<std::pair<const Command*, const Node*>> index;
  index.reserve(nodes.size());
  // The index stores addresses of elements in nodes, so that vector must not grow or be reordered
  // from here on.
  for (auto& n : nodes) index.push_back({&n.cmd(), &n});
  std::sort(index.begin(), index.end());
  auto fast = [&](const Command* c) -> const Node* {
    // Paired with a null node, the key is meant to sort just before the real entry for the same
    // command, so the search lands on that entry.
    auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(c, static_cast<const Node*>(nullptr)));
    return it != index.end() && it->first == c ? it->second : node_of(c);
  };
  zsh_node(out, nodes.front(), bin, fast);
  out += "}\n\n";
  for (auto& n : nodes) {
    // Aliases are included here, unlike in zsh_node, where they share their command's branch.
    auto subs = sub_words(n.cmd(), true);
    if (subs.empty()) continue;
    std::string f = zsh_fn(bin, n.words);
    // Defines the function only if none of that name exists yet, so one the user has already
    // loaded is kept.
    out += "(( $+functions[" + f + "] )) ||\n" + f + "() {\n    local commands; commands=(\n";
    for (auto& s : subs) {
      std::string about = s.cmd ? cmd_about(*s.cmd) : "Print this message or the help of the given subcommand(s)";
      std::string entry;
      entry.reserve(s.word.size() + about.size() + 8);
      auto colon = [](char c) { return c == ':'; };
      // _describe splits an entry at its first bare colon, so colons in the word and in the about
      // text get a backslash and only the separator stays bare. The word a:b becomes a\:b.
      append_escaped(entry, s.word, colon, put_backslashed);
      entry += ':';
      append_escaped(entry, about, colon, put_backslashed);
      out += '\'';
      out += zsh_sq(entry);
      out += "' \\\n";
    }
    out += "    )\n    _describe -t commands '" + zsh_sq(command_bin_name(n.chain, bin)) +
           " commands' commands \"$@\"\n}\n";
  }
  // When zsh autoloads the file as the completion function, that function is on top of $funcstack
  // and has to run at once. When the file is sourced, it is only registered.
  out += "\nif [ \"$funcstack[1]\" = \"" + fn + "\" ]; then\n    " + fn + " \"$@\"\nelse\n    compdef " + fn + " " + b +
         "\nfi\n";
  return out;
}

}  // namespace quarn::cli
