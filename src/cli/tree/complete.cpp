#include "cli/tree/complete.h"

#include <algorithm>
#include <functional>

#include "cli/tree/help.h"
#include "cli/tree/text_util.h"
#include "util/text.h"

namespace quarn::cli {
namespace {

// One command of the tree as the generators see it.
struct Node {
  std::vector<const Command*> chain;
  std::vector<std::string> words;  // canonical names below the root
  std::vector<const Arg*> args;    // visible, in effect here
  BuiltinFlags builtin;
  const Command& cmd() const { return *chain.back(); }
};

// The visitor may take the node over: it is not used after the call.
void walk(std::vector<const Command*>& chain, std::vector<std::string>& words, const std::function<void(Node&)>& fn) {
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
    words.pop_back();
    chain.pop_back();
  }
}

void for_each_node(const Command& root, const std::function<void(Node&)>& fn) {
  std::vector<const Command*> chain{&root};
  std::vector<std::string> words;
  walk(chain, words, fn);
}

// Appends `s` with each byte for which `special` holds replaced through
// `put`; the runs between such bytes go in whole, since scripts are large and
// byte-wise appends dominated their generation.
template <class Special, class Put>
void append_escaped(std::string& out, std::string_view s, Special special, Put put) {
  const char* run = s.data();
  const char* end = run + s.size();
  for (const char* p = run; p != end; ++p) {
    if (!special(*p)) continue;
    out.append(run, static_cast<std::size_t>(p - run));
    put(out, *p);
    run = p + 1;
  }
  out.append(run, static_cast<std::size_t>(end - run));
}

// Appends every piece in turn, without the temporaries a chain of `+` makes.
template <class... Parts>
void append_all(std::string& out, const Parts&... parts) {
  (out.append(std::string_view(parts)), ...);
}

// Puts a backslash before the byte.
inline void put_backslashed(std::string& out, char c) {
  out += '\\';
  out += c;
}

std::vector<std::string> possible_words(const Arg& a) {
  std::vector<std::string> v;
  for (auto& p : a.possible_values)
    if (!p.hidden) v.push_back(p.name);
  if (v.empty() && a.type == ValueType::Bool) v = {"true", "false"};
  return v;
}

enum class ValueKind { None, Words, File, Dir, Command, Url };
ValueKind value_kind(const Arg& a) {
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

// Option words of a node: every visible long and short form, then the builtins.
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

// Every form of a value-taking option, hidden aliases included (for skipping its value).
std::vector<std::string> value_option_forms(const Node& n) {
  std::vector<std::string> v;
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

struct SubWord {
  std::string word;
  const Command* cmd;  // nullptr: the parser's help sub-command
};
std::vector<SubWord> sub_words(const Command& c, bool with_aliases) {
  std::vector<SubWord> v;
  for (auto& s : c.subcommands) {
    if (s.hidden) continue;
    v.push_back({s.name, &s});
    if (with_aliases)
      for (auto& a : s.visible_aliases) v.push_back({a, &s});
  }
  if (has_help_subcommand(c)) v.push_back({"help", nullptr});
  return v;
}

// --- bash -----------------------------------------------------------------

std::string bash_label(std::string_view bin, const std::vector<std::string>& words) {
  std::string s(bin);
  for (auto& w : words) s += "__subcmd__" + w;
  return s;
}

std::string bash_dq(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  append_escaped(
      out, s, [](char c) { return c == '"' || c == '\\' || c == '$' || c == '`'; }, put_backslashed);
  return out;
}

std::string fn_ident(std::string_view s) {
  std::string out;
  for (char c : s) out += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return out;
}

std::string bash_value_arm(const Arg& a) {
  switch (value_kind(a)) {
    case ValueKind::Words:
      return "COMPREPLY=($(compgen -W \"" + bash_dq(join(possible_words(a), " ")) + "\" -- \"${cur}\"))";
    case ValueKind::File: return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"${cur}\"))";
    case ValueKind::Dir: return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"${cur}\"))";
    case ValueKind::Command: return "COMPREPLY=($(compgen -c -- \"${cur}\"))";
    default: return "COMPREPLY=($(compgen -f -- \"${cur}\"))";
  }
}

// --- zsh ------------------------------------------------------------------

void put_zsh_quote(std::string& out, char) { out += "'\\''"; }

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
      return zsh_sq(s + ")");
    }
    case ValueKind::File: return "_files";
    case ValueKind::Dir: return "_files -/";
    case ValueKind::Command: return "_command_names -e";
    case ValueKind::Url: return "_urls";
    default: return "_default";
  }
}

std::string value_name(const Arg& a) {
  if (!a.value_name.empty()) return a.value_name;
  std::string s = a.id;
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string zsh_fn(std::string_view bin, const std::vector<std::string>& words) {
  std::string s = "_" + fn_ident(bin);
  for (auto& w : words) s += "__" + fn_ident(w);
  return s + "_commands";
}
std::string zsh_state(const std::vector<std::string>& words, std::string_view bin) {
  std::string s(bin);
  for (auto& w : words) s += "-" + w;
  return s;
}

void zsh_specs(std::string& out, const Node& n) {
  for (auto* a : n.args) {
    if (a->kind == ArgKind::Positional) continue;
    std::string help = zsh_desc(arg_help(*a));
    std::string_view rep = (a->multiple || a->kind == ArgKind::Count) ? "*" : "";
    std::vector<std::string> shorts, longs;
    if (a->short_name) shorts.push_back(std::string(1, a->short_name));
    for (char c : a->visible_short_aliases) shorts.push_back(std::string(1, c));
    if (!a->long_name.empty()) longs.push_back(a->long_name);
    for (auto& l : a->visible_long_aliases) longs.push_back(l);
    if (a->kind == ArgKind::Option) {
      std::string tail = ":" + zsh_desc(value_name(*a)) + ":" + zsh_action(*a);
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
    std::string msg = zsh_desc(value_name(*a) + (a->help.empty() ? "" : " -- " + arg_help(*a)));
    std::string prefix = a->multiple ? (a->required ? "*:" : "*::") : (a->required ? ":" : "::");
    append_all(out, "'", prefix, msg, ":", zsh_action(*a), "' \\\n");
  }
}

void zsh_node(std::string& out, const Node& n, std::string_view bin,
              const std::function<const Node*(const Command*)>& node_of) {
  out += "_arguments \"${_arguments_options[@]}\" : \\\n";
  zsh_specs(out, n);
  const Command& c = n.cmd();
  auto subs = sub_words(c, false);
  if (!subs.empty()) {
    out += "\":: :" + zsh_fn(bin, n.words) + "\" \\\n";
    out += "\"*::: :->" + zsh_state(n.words, bin) + "\" \\\n";
  }
  out += "&& ret=0\n";
  if (subs.empty()) return;
  out += "case $state in\n(" + zsh_state(n.words, bin) + ")\n";
  out += "words=($line[1] \"${words[@]}\")\n(( CURRENT += 1 ))\n";
  out += "curcontext=\"${curcontext%:*:*}:" + zsh_state(n.words, bin) + "-command-$line[1]:\"\n";
  out += "case $line[1] in\n";
  for (auto& s : subs) {
    if (!s.cmd) {
      out += "(help)\n_arguments \"${_arguments_options[@]}\" : \\\n\":: :" + zsh_fn(bin, n.words) +
             "\" \\\n&& ret=0\n;;\n";
      continue;
    }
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

// --- fish -----------------------------------------------------------------

std::string fish_sq(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  out += '\'';
  append_escaped(
      out, s, [](char c) { return c == '\'' || c == '\\'; }, put_backslashed);
  out += '\'';
  return out;
}

// --- powershell / elvish ---------------------------------------------------

std::string ps_sq(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  out += '\'';
  append_escaped(
      out, s, [](char c) { return c == '\''; }, [](std::string& o, char) { o += "''"; });
  out += '\'';
  return out;
}
std::string elv_sq(std::string_view s) { return ps_sq(s); }

std::string semi_path(std::string_view bin, const std::vector<std::string>& words) {
  std::string s(bin);
  for (auto& w : words) s += ";" + w;
  return s;
}

// (option word, help) pairs of a node, then (sub-command word, about) pairs.
struct Cand {
  std::string word;
  std::string help;
  bool option;
};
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
  for (auto& s : sub_words(n.cmd(), true))
    v.push_back(
        {s.word, s.cmd ? cmd_about(*s.cmd) : "Print this message or the help of the given subcommand(s)", false});
  return v;
}

// Every (path;word -> canonical path) step of the tree.
std::vector<std::pair<std::string, std::string>> transitions(const Command& root, std::string_view bin) {
  std::vector<std::pair<std::string, std::string>> v;
  for_each_node(root, [&](const Node& n) {
    std::string here = semi_path(bin, n.words);
    for (auto& s : n.cmd().subcommands) {
      if (s.hidden) continue;
      std::string to = here + ";" + s.name;
      v.push_back({to, to});
      for (auto& a : s.visible_aliases) v.push_back({here + ";" + a, to});
      for (auto& a : s.hidden_aliases) v.push_back({here + ";" + a, to});
    }
  });
  return v;
}

// (path;option -> value words) for options with possible values, and the
// option forms whose value is a path, per command.
struct ValueTables {
  std::vector<std::pair<std::string, std::vector<std::string>>> words;
  std::vector<std::string> paths;
};
ValueTables value_tables(const Command& root, std::string_view bin) {
  ValueTables t;
  for_each_node(root, [&](const Node& n) {
    std::string here = semi_path(bin, n.words);
    for (auto* a : n.args) {
      if (a->kind != ArgKind::Option) continue;
      std::vector<std::string> forms;
      if (a->short_name) forms.push_back(std::string("-") + a->short_name);
      for (char c : a->visible_short_aliases) forms.push_back(std::string("-") + c);
      if (!a->long_name.empty()) forms.push_back("--" + a->long_name);
      for (auto& l : a->visible_long_aliases) forms.push_back("--" + l);
      auto kind = value_kind(*a);
      for (auto& f : forms) {
        if (kind == ValueKind::Words) t.words.push_back({here + ";" + f, possible_words(*a)});
        else if (kind == ValueKind::File || kind == ValueKind::Dir) t.paths.push_back(here + ";" + f);
      }
    }
  });
  return t;
}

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
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size())
    out.append(s, pos, hit - pos);
  if (pos == 0) return;
  out.append(s, pos);
  s = std::move(out);
}

}  // namespace

std::optional<ShellKind> shell_from_word(std::string_view w) {
  if (w == "bash") return ShellKind::Bash;
  if (w == "elvish") return ShellKind::Elvish;
  if (w == "fish") return ShellKind::Fish;
  if (w == "powershell") return ShellKind::PowerShell;
  if (w == "zsh") return ShellKind::Zsh;
  return std::nullopt;
}

std::string_view shell_word(ShellKind s) {
  switch (s) {
    case ShellKind::Bash: return "bash";
    case ShellKind::Elvish: return "elvish";
    case ShellKind::Fish: return "fish";
    case ShellKind::PowerShell: return "powershell";
    case ShellKind::Zsh: return "zsh";
  }
  return "bash";
}

std::string generate_bash(const Command& root, std::string_view bin) {
  std::string fn = "_" + fn_ident(bin);
  std::string out;
  out.reserve(1 << 16);
  out += fn + "() {\n";
  out += "    local i cur prev opts cmd\n    COMPREPLY=()\n";
  out += "    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n    prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n";
  out += "    cmd=\"\"\n    opts=\"\"\n\n";
  out += "    for i in \"${COMP_WORDS[@]:0:COMP_CWORD}\"; do\n        case \"${cmd},${i}\" in\n";
  out += "            \",$1\")\n                cmd=\"" + std::string(bin) + "\"\n                ;;\n";
  for_each_node(root, [&](const Node& n) {
    std::string here = bash_label(bin, n.words);
    for (auto& s : n.cmd().subcommands) {
      if (s.hidden) continue;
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
    out += "            opts=\"" + bash_dq(join(opts, " ")) + "\"\n";
    bool group = !n.cmd().subcommands.empty();
    if (group)
      out +=
          "            if [[ ${cur} == -* || ${COMP_CWORD} -eq " + std::to_string(n.words.size() + 1) + " ]] ; then\n";
    else out += "            if [[ ${cur} == -* ]] ; then\n";
    out +=
        "                COMPREPLY=( $(compgen -W \"${opts}\" -- \"${cur}\") )\n                return 0\n            "
        "fi\n";
    out += "            case \"${prev}\" in\n";
    for (auto* a : n.args) {
      if (a->kind != ArgKind::Option) continue;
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
        break;
      }
    }
    out += "            " + fallback + "\n            return 0\n            ;;\n";
  });
  out += "    esac\n}\n\n";
  out +=
      "if [[ \"${BASH_VERSINFO[0]}\" -eq 4 && \"${BASH_VERSINFO[1]}\" -ge 4 || \"${BASH_VERSINFO[0]}\" -gt 4 ]]; "
      "then\n";
  out += "    complete -F " + fn + " -o nosort -o bashdefault -o default " + std::string(bin) + "\n";
  out += "else\n    complete -F " + fn + " -o bashdefault -o default " + std::string(bin) + "\nfi\n";
  return out;
}

std::string generate_zsh(const Command& root, std::string_view bin) {
  std::vector<Node> nodes;
  for_each_node(root, [&](Node& n) { nodes.push_back(std::move(n)); });
  auto node_of = [&](const Command* c) -> const Node* {
    for (auto& n : nodes)
      if (&n.cmd() == c) return &n;
    return &nodes.front();
  };
  std::string b(bin);
  std::string fn = "_" + fn_ident(bin);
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
  for (auto& n : nodes) index.push_back({&n.cmd(), &n});
  std::sort(index.begin(), index.end());
  auto fast = [&](const Command* c) -> const Node* {
    auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(c, static_cast<const Node*>(nullptr)));
    return it != index.end() && it->first == c ? it->second : node_of(c);
  };
  zsh_node(out, nodes.front(), bin, fast);
  out += "}\n\n";
  for (auto& n : nodes) {
    auto subs = sub_words(n.cmd(), true);
    if (subs.empty()) continue;
    std::string f = zsh_fn(bin, n.words);
    out += "(( $+functions[" + f + "] )) ||\n" + f + "() {\n    local commands; commands=(\n";
    for (auto& s : subs) {
      std::string about = s.cmd ? cmd_about(*s.cmd) : "Print this message or the help of the given subcommand(s)";
      std::string entry;
      entry.reserve(s.word.size() + about.size() + 8);
      auto colon = [](char c) { return c == ':'; };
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
  out += "\nif [ \"$funcstack[1]\" = \"" + fn + "\" ]; then\n    " + fn + " \"$@\"\nelse\n    compdef " + fn + " " + b +
         "\nfi\n";
  return out;
}

std::string generate_fish(const Command& root, std::string_view bin) {
  std::string b(bin);
  std::string id = fn_ident(bin);
  std::string pathfn = "__fish_" + id + "_path";
  std::string using_fn = "__fish_" + id + "_using_subcommand";
  std::string out;
  out.reserve(1 << 16);
  // The command path of the line so far: sub-command words (aliases mapped
  // to their names), skipping options and the values of value options.
  out += "function " + pathfn + "\n    set -l words (commandline -opc)\n    set -e words[1]\n    set -l path ''\n";
  out +=
      "    set -l skip 0\n    for w in $words\n        if test $skip -eq 1\n            set skip 0\n            "
      "continue\n        end\n";
  out += "        switch \"$path:$w\"\n";
  for_each_node(root, [&](const Node& n) {
    std::string here = join(n.words, " ");
    for (auto& s : n.cmd().subcommands) {
      if (s.hidden) continue;
      std::vector<std::string> names{s.name};
      for (auto& a : s.visible_aliases) names.push_back(a);
      for (auto& a : s.hidden_aliases) names.push_back(a);
      std::string to = here.empty() ? s.name : here + " " + s.name;
      out += "            case";
      for (auto& nm : names) out += " " + fish_sq(here + ":" + nm);
      out += "\n                set path " + fish_sq(to) + "\n";
    }
    auto forms = value_option_forms(n);
    if (!forms.empty()) {
      out += "            case";
      for (auto& f : forms) out += " " + fish_sq(here + ":" + f);
      out += "\n                set skip 1\n";
    }
  });
  out += "        end\n    end\n    echo $path\nend\n\n";
  out += "function " + using_fn + "\n    set -l line (commandline -opc)\n";
  out += "    if not set -q __fish_" + id + "_cached_line; or test \"$line\" != \"$__fish_" + id + "_cached_line\"\n";
  out += "        set -g __fish_" + id + "_cached_line \"$line\"\n";
  out += "        set -g __fish_" + id + "_cached_path (" + pathfn + ")\n    end\n";
  out += "    test \"$__fish_" + id + "_cached_path\" = \"$argv\"\nend\n\n";
  out += "function __fish_" + id + "_needs_command\n    " + using_fn + "\nend\n\n";
  for_each_node(root, [&](const Node& n) {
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
    if (n.builtin.help_short || n.builtin.help_long)
      out +=
          head + (n.builtin.help_short ? " -s h" : "") + (n.builtin.help_long ? " -l help" : "") + " -d 'Print help'\n";
    if (n.builtin.version_short || n.builtin.version_long)
      out += head + (n.builtin.version_short ? " -s V" : "") + (n.builtin.version_long ? " -l version" : "") +
             " -d 'Print version'\n";
    for (auto& s : sub_words(n.cmd(), true))
      out += head + " -f -a " + fish_sq(s.word) + " -d " +
             fish_sq(s.cmd ? cmd_about(*s.cmd) : "Print this message or the help of the given subcommand(s)") + "\n";
  });
  return out;
}

std::string generate_powershell(const Command& root, std::string_view bin) {
  std::string b(bin);
  std::string out;
  out.reserve(1 << 16);
  out += "using namespace System.Management.Automation\nusing namespace System.Management.Automation.Language\n\n";
  out += "Register-ArgumentCompleter -Native -CommandName " + ps_sq(b) + " -ScriptBlock {\n";
  out += "    param($wordToComplete, $commandAst, $cursorPosition)\n\n";
  // Ordinal tables: PowerShell's literal hashtables ignore case, and -f / -F differ.
  out += "    $transitions = [System.Collections.Hashtable]::new([System.StringComparer]::Ordinal)\n";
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
  out += "    for ($i = 1; $i -lt $commandElements.Count; $i++) {\n";
  out += "        $element = $commandElements[$i]\n";
  out += "        if ($element.Extent.EndOffset -ge $cursorPosition) {\n            break\n        }\n";
  out += "        $prevWord = $element.Extent.Text\n";
  out += "        if ($element -isnot [StringConstantExpressionAst] -or\n";
  out += "            $element.StringConstantType -ne [StringConstantType]::BareWord -or\n";
  out += "            $element.Value.StartsWith('-')) {\n            continue\n        }\n";
  out += "        $next = $command + ';' + $element.Value\n";
  out +=
      "        if ($transitions.ContainsKey($next)) {\n            $command = $transitions[$next]\n        }\n    "
      "}\n\n";
  out += "    $valueKey = $command + ';' + $prevWord\n";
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
      std::string tip = c.help.empty() ? c.word : c.help;
      out += "            [CompletionResult]::new(" + ps_sq(c.word) + ", " + ps_sq(c.word) +
             ", [CompletionResultType]::" + (c.option ? "ParameterName" : "ParameterValue") + ", " + ps_sq(tip) + ")\n";
    }
    out += "            break\n        }\n";
  });
  out += "    })\n\n";
  out +=
      "    $completions.Where{ $_.CompletionText -like \"$wordToComplete*\" } |\n        Sort-Object -Property "
      "ListItemText\n}\n";
  return out;
}

std::string generate_elvish(const Command& root, std::string_view bin) {
  std::string b(bin);
  std::string out;
  out.reserve(1 << 16);
  out += "use builtin;\nuse str;\n\n";
  out += "set edit:completion:arg-completer[" + b + "] = {|@words|\n";
  out += "    fn cand {|text desc|\n        edit:complex-candidate $text &display=$text'  '$desc\n    }\n";
  out += "    var transitions = [\n";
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
  out += "    for word $words[1..-1] {\n        if (str:has-prefix $word '-') {\n            continue\n        }\n";
  out += "        var next = $command';'$word\n        if (has-key $transitions $next) {\n";
  out += "            set command = $transitions[$next]\n        }\n    }\n";
  out += "    if (> (count $words) 2) {\n        var key = $command';'$words[-2]\n";
  out +=
      "        if (has-key $paths $key) {\n            edit:complete-filename $words[-1]\n            return\n        "
      "}\n";
  out +=
      "        if (has-key $values $key) {\n            for v $values[$key] {\n                edit:complex-candidate "
      "$v\n            }\n            return\n        }\n    }\n";
  out += "    var completions = [\n";
  for_each_node(root, [&](const Node& n) {
    out += "        &" + elv_sq(semi_path(bin, n.words)) + "= {\n";
    for (auto& c : candidates(n)) out += "            cand " + c.word + " " + elv_sq(c.help) + "\n";
    out += "        }\n";
  });
  out += "    ]\n";
  out += "    if (has-key $completions $command) {\n        $completions[$command]\n    }\n}\n";
  return out;
}

std::string generate_completion(ShellKind shell, const Command& root, std::string_view bin) {
  switch (shell) {
    case ShellKind::Bash: return generate_bash(root, bin);
    case ShellKind::Elvish: return generate_elvish(root, bin);
    case ShellKind::Fish: return generate_fish(root, bin);
    case ShellKind::PowerShell: return generate_powershell(root, bin);
    case ShellKind::Zsh: return generate_zsh(root, bin);
  }
  return {};
}

void propagate_global_args(Command& cmd) {
  std::vector<const Arg*> globals;
  for (auto& a : cmd.args)
    if (a.global) globals.push_back(&a);
  for (auto& sub : cmd.subcommands) {
    for (auto* g : globals) {
      bool own = false;
      for (auto& a : sub.args) own = own || a.id == g->id;
      if (!own) sub.args.push_back(*g);
    }
    propagate_global_args(sub);
  }
}

std::string filter_bash_completion(std::string_view script) {
  std::string out;
  out.reserve(script.size());
  bool in_section = false, skipping = false;
  for (std::string_view line : split_lines(script)) {
    std::string_view t = trim(line);
    if (t == "quarnctl__subcmd__completion)") {
      in_section = true;
    } else if (!in_section) {
    } else if (ltrim(line).substr(0, 18) == "quarnctl__subcmd__") {
      in_section = false;
    } else if (skipping) {
      if (t == ";;") skipping = false;
      continue;
    } else if (line.find("opts=\"") != std::string_view::npos) {
      std::string s(line);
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
      return filter_completion_section(text, "'quarnctl;completion'= {",
                                       {"cand --domain ", "cand --repo ", "cand --json ", "cand --jq "});
    case ShellKind::Zsh: return std::string(text);
  }
  return std::string(text);
}

namespace {
constexpr std::string_view kCompletionAbout = "生成终端命令行补全脚本";
constexpr std::string_view kCompletionUsageLine = "quarnctl completion -s <shell>";
constexpr std::string_view kCompletionTemplate = "{about-with-newline}\n用法\n  {usage}\n\n参数\n{options}{after-help}";
constexpr std::string_view kShellHelp = "Shell 类型：{bash|zsh|fish|powershell|elvish}";

// The install section: (comment, command) per shell.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kInstall{{
    {"bash (Linux，可能需要 sudo)", "quarnctl completion -s bash > /etc/bash_completion.d/quarnctl"},
    {"zsh (用户级，fpath 内任意目录)", "quarnctl completion -s zsh > \"${fpath[1]}/_quarnctl\""},
    {"fish", "quarnctl completion -s fish > ~/.config/fish/completions/quarnctl.fish"},
    {"PowerShell (写入当前会话；持久化加入 $PROFILE)",
     "quarnctl completion -s powershell | Out-String | Invoke-Expression"},
    {"elvish", "quarnctl completion -s elvish > ~/.config/elvish/lib/quarnctl.elv"},
}};

std::string install_section(bool indent_first) {
  std::string out;
  for (std::size_t i = 0; i < kInstall.size(); ++i) {
    out += (i == 0 && !indent_first) ? "" : "  ";
    out += "# ";
    out += kInstall[i].first;
    out += "\n  $ ";
    out += kInstall[i].second;
    out += "\n\n";
  }
  return out;
}

Arg shell_option() {
  return Arg::option("shell")
      .short_('s')
      .long_("shell")
      .value_name_("string")
      .help_(std::string(kShellHelp))
      .possible({"bash", "elvish", "fish", "powershell", "zsh"})
      .hide_possible_values_();
}
}  // namespace

std::string completion_after_help_text() {
  std::string out = "\n安装方式\n";
  out += install_section(false);
  out += "了解更多\n";
  out += "使用 `quarnctl <命令> <子命令> --help` 查看该命令的参数（含选项与位置参数）。\n";
  out += "文档：" + std::string(kCompletionDocsUrl) + "\n\n";
  return out;
}

std::string completion_help_text() {
  std::string out;
  out += std::string(kCompletionAbout) + "\n\n用法\n  " + std::string(kCompletionUsageLine) + "\n\n参数\n";
  out += "  -s, --shell <string>  " + std::string(kShellHelp) + "\n\n";
  out += "继承参数（选项）\n  --help   显示该命令的帮助\n\n";
  out += "安装方式\n" + install_section(true);
  out += "了解更多\n";
  out += "  使用 `quarnctl <命令> <子命令> --help` 查看该命令的参数（含选项与位置参数）。\n";
  out += "  文档：" + std::string(kCompletionDocsUrl) + "\n\n";
  return out;
}

std::string completion_missing_shell_text() {
  return "错误: 必须为 `--shell` 提供取值\n\n用法:  quarnctl completion -s <shell>\n\n参数:\n"
         "  -s, --shell <string>   Shell 类型：{bash|zsh|fish|powershell|elvish}\n\n";
}

Command completion_front_command() {
  Command c("completion");
  c.about = std::string(kCompletionAbout);
  c.override_usage = std::string(kCompletionUsageLine);
  c.help_template = std::string(kCompletionTemplate);
  c.after_help = completion_after_help_text();
  c.args.push_back(shell_option());
  return c;
}

void prepare_completion_tree(Command& root) {
  propagate_global_args(root);
  auto it = std::find_if(root.subcommands.begin(), root.subcommands.end(),
                         [](const Command& c) { return c.name == "completion"; });
  if (it == root.subcommands.end()) return;
  Command comp = std::move(*it);
  root.subcommands.erase(it);
  comp.about = std::string(kCompletionAbout);
  comp.override_usage = std::string(kCompletionUsageLine);
  comp.help_template = std::string(kCompletionTemplate);
  comp.after_help = completion_after_help_text();
  for (auto& a : comp.args) {
    if (a.id == "domain" || a.id == "repo" || a.id == "json" || a.id == "jq") a.hidden = true;
    if (a.id == "shell") {
      a.value_name = "string";
      a.hide_possible_values = true;
      a.help = std::string(kShellHelp);
    }
  }
  root.subcommands.push_back(std::move(comp));
}

}  // namespace quarn::cli
