/*
 * Walks a command tree depth first and hands a visitor one Node per command, passing over each
 * hidden sub-command together with everything below it. The other functions turn what a node or an
 * argument holds into the words, value kinds and help lines that the script generators print. The
 * walk shares one chain and one word list among all levels, so both must be restored after each
 * descent. Nodes hold pointers into the tree, which must therefore outlive them and stay unchanged
 * while they are in use.
 */
#include "cli/tree/complete_nodes.h"

#include <cctype>

#include "cli/tree/text_util.h"

namespace quarn::cli::completion_detail {
namespace {

// The visitor may take the node over: it is not used after the call.
void walk(std::vector<const Command*>& chain, std::vector<std::string>& words, const std::function<void(Node&)>& fn) {
  // The node gets its own copies of the path, so a visitor that moves it away leaves the recursion
  // below intact.
  Node n;
  n.chain = chain;
  n.words = words;
  for (auto* a : effective_args(chain))
    if (!a->hidden) n.args.push_back(a);
  n.builtin = builtin_flags(chain);
  fn(n);
  for (const auto& sub : chain.back()->subcommands) {
    if (sub.hidden) continue;
    chain.push_back(&sub);
    words.push_back(sub.name);
    walk(chain, words, fn);
    // Undoes the two pushes so that the next sibling starts again from the parent's path.
    words.pop_back();
    chain.pop_back();
  }
}

}  // namespace

void for_each_node(const Command& root, const std::function<void(Node&)>& fn) {
  std::vector<const Command*> chain{&root};
  std::vector<std::string> words;
  walk(chain, words, fn);
}

std::vector<std::string> possible_words(const Arg& a) {
  std::vector<std::string> v;
  for (auto& p : a.possible_values)
    if (!p.hidden) v.push_back(p.name);
  // Also reached when a Bool argument declares values but all of them are hidden.
  if (v.empty() && a.type == ValueType::Bool) v = {"true", "false"};
  return v;
}

ValueKind value_kind(const Arg& a) {
  // Listed words win over the hint, so a Bool argument never gets as far as the switch.
  if (!possible_words(a).empty()) return ValueKind::Words;
  switch (a.hint) {
    case ValueHint::FilePath:
    case ValueHint::AnyPath: return ValueKind::File;
    case ValueHint::DirPath: return ValueKind::Dir;
    case ValueHint::CommandName: return ValueKind::Command;
    case ValueHint::Url: return ValueKind::Url;
    default: break;
  }
  return a.type == ValueType::Path ? ValueKind::File : ValueKind::None;
}

std::string arg_help(const Arg& a) { return first_line(a.help.empty() ? a.long_help : a.help); }
std::string cmd_about(const Command& c) { return first_line(c.about.empty() ? c.long_about : c.about); }

std::vector<std::string> option_words(const Node& n) {
  std::vector<std::string> v;
  for (auto* a : n.args) {
    if (a->kind == ArgKind::Positional) continue;
    if (a->short_name) v.push_back(std::string("-") + a->short_name);
    for (char c : a->visible_short_aliases) v.push_back(std::string("-") + c);
    if (!a->long_name.empty()) v.push_back("--" + a->long_name);
    for (auto& l : a->visible_long_aliases) v.push_back("--" + l);
  }
  if (n.builtin.help_short) v.push_back("-h");
  if (n.builtin.help_long) v.push_back("--help");
  if (n.builtin.version_short) v.push_back("-V");
  if (n.builtin.version_long) v.push_back("--version");
  return v;
}

std::vector<std::string> value_option_forms(const Node& n) {
  std::vector<std::string> v;
  // Starts from the effective arguments and not from n.args, which lacks the hidden ones: a hidden
  // option still takes a value that has to be skipped.
  for (auto* a : effective_args(n.chain)) {
    if (a->kind != ArgKind::Option) continue;
    if (a->short_name) v.push_back(std::string("-") + a->short_name);
    for (char c : a->visible_short_aliases) v.push_back(std::string("-") + c);
    for (char c : a->hidden_short_aliases) v.push_back(std::string("-") + c);
    if (!a->long_name.empty()) v.push_back("--" + a->long_name);
    for (auto& l : a->visible_long_aliases) v.push_back("--" + l);
    for (auto& l : a->hidden_long_aliases) v.push_back("--" + l);
  }
  return v;
}

std::vector<SubWord> sub_words(const Command& c, bool with_aliases) {
  std::vector<SubWord> v;
  for (auto& s : c.subcommands) {
    if (s.hidden) continue;
    v.push_back({s.name, &s});
    if (with_aliases)
      for (auto& a : s.visible_aliases) v.push_back({a, &s});
  }
  // The null command marks an entry with no definition in the tree, so callers must test it before
  // reading about text.
  if (has_help_subcommand(c)) v.push_back({"help", nullptr});
  return v;
}

std::string fn_ident(std::string_view s) {
  std::string out;
  // The cast keeps bytes above 127 from reaching isalnum as negative numbers, which is undefined.
  // "my-tool" becomes "my_tool".
  for (char c : s) out += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return out;
}

}  // namespace quarn::cli::completion_detail
