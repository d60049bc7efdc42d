/*
 * Flattens the command tree into lists of strings for scripts that look things up by key instead
 * of nesting code per command. Each list is filled by one pass of for_each_node, and the keys are
 * built by semi_path from the program name and canonical command names. Since transitions lead
 * from aliases to canonical paths, the value tables and candidates need only one set of keys per
 * command.
 */
#include "cli/tree/complete_tables.h"

namespace quarn::cli::completion_detail {

std::string ps_sq(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  out += '\'';
  // The text it's comes out as 'it''s', outer quotes included.
  append_escaped(
      out, s, [](char c) { return c == '\''; }, [](std::string& o, char) { o += "''"; });
  out += '\'';
  return out;
}

// With no words the result is the program name alone, which is the root's key.
std::string semi_path(std::string_view bin, const std::vector<std::string>& words) {
  std::string s(bin);
  for (auto& w : words) s += ";" + w;
  return s;
}

std::vector<Cand> candidates(const Node& n) {
  std::vector<Cand> v;
  for (auto* a : n.args) {
    if (a->kind == ArgKind::Positional) continue;
    std::string h = arg_help(*a);
    if (a->short_name) v.push_back({std::string("-") + a->short_name, h, true});
    for (char c : a->visible_short_aliases) v.push_back({std::string("-") + c, h, true});
    if (!a->long_name.empty()) v.push_back({"--" + a->long_name, h, true});
    for (auto& l : a->visible_long_aliases) v.push_back({"--" + l, h, true});
  }
  if (n.builtin.help_short) v.push_back({"-h", "Print help", true});
  if (n.builtin.help_long) v.push_back({"--help", "Print help", true});
  if (n.builtin.version_short) v.push_back({"-V", "Print version", true});
  if (n.builtin.version_long) v.push_back({"--version", "Print version", true});
  // Aliases are listed as words of their own, each with the about text of the command it stands
  // for.
  for (auto& s : sub_words(n.cmd(), true))
    v.push_back(
        {s.word, s.cmd ? cmd_about(*s.cmd) : "Print this message or the help of the given subcommand(s)", false});
  return v;
}

std::vector<std::pair<std::string, std::string>> transitions(const Command& root, std::string_view bin) {
  std::vector<std::pair<std::string, std::string>> v;
  for_each_node(root, [&](const Node& n) {
    std::string here = semi_path(bin, n.words);
    for (auto& s : n.cmd().subcommands) {
      if (s.hidden) continue;
      // The target always ends in the canonical name. With a command remove that has the alias rm,
      // both "bin;remove" and "bin;rm" lead to "bin;remove", so deeper keys need no alias
      // variants.
      std::string to = here + ";" + s.name;
      v.push_back({to, to});
      for (auto& a : s.visible_aliases) v.push_back({here + ";" + a, to});
      for (auto& a : s.hidden_aliases) v.push_back({here + ";" + a, to});
    }
  });
  return v;
}

ValueTables value_tables(const Command& root, std::string_view bin) {
  ValueTables t;
  for_each_node(root, [&](const Node& n) {
    std::string here = semi_path(bin, n.words);
    for (auto* a : n.args) {
      if (a->kind != ArgKind::Option) continue;
      // Each spelling gets its own key because the script looks up the previous word exactly as
      // typed.
      std::vector<std::string> forms;
      if (a->short_name) forms.push_back(std::string("-") + a->short_name);
      for (char c : a->visible_short_aliases) forms.push_back(std::string("-") + c);
      if (!a->long_name.empty()) forms.push_back("--" + a->long_name);
      for (auto& l : a->visible_long_aliases) forms.push_back("--" + l);
      auto kind = value_kind(*a);
      for (auto& f : forms) {
        // Options of the remaining kinds get no entry, so a script finds nothing for them in
        // either table.
        if (kind == ValueKind::Words) t.words.push_back({here + ";" + f, possible_words(*a)});
        else if (kind == ValueKind::File || kind == ValueKind::Dir) t.paths.push_back(here + ";" + f);
      }
    }
  });
  return t;
}

}  // namespace quarn::cli::completion_detail
