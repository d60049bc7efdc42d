/*
 * Turns the command tree into help pages and usage lines as plain text. The work runs on a chain
 * of commands, root first, and describes the last one; the chain must not be empty, and
 * resolve_command_path builds one from words. The usage line and the option rows both draw on
 * effective_args and builtin_flags, so they agree on which arguments exist. build_sections gathers
 * label and help pairs, which write_rows aligns for the default page or for a custom template.
 * Chains and argument lists hold pointers into the tree, which must outlive them unchanged.
 */
#include "cli/tree/help.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "cli/tree/text_util.h"
#include "util/text.h"

namespace quarn::cli {
namespace {

// Changes ASCII letters only, whatever the locale; digits, underscores and other bytes stay, so
// "max_count" becomes "MAX_COUNT".
std::string upper_id(std::string_view id) {
  std::string s(id);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string value_name_of(const Arg& a) { return a.value_name.empty() ? upper_id(a.id) : a.value_name; }

// "<NAME>", built by appending: the compiler warns falsely on "<" + string.
std::string angled(std::string_view name) {
  std::string s = "<";
  s += name;
  return s += '>';
}

// Hidden aliases count too: they are left out of help, but the letter is still taken. `c` must not
// be 0, which marks an argument without a short form.
bool defines_short(const std::vector<const Arg*>& args, char c) {
  for (auto* a : args) {
    if (a->short_name == c) return true;
    for (char s : a->visible_short_aliases)
      if (s == c) return true;
    for (char s : a->hidden_short_aliases)
      if (s == c) return true;
  }
  return false;
}
// `l` must not be empty, since an argument without a long name stores an empty one and would
// match.
bool defines_long(const std::vector<const Arg*>& args, std::string_view l) {
  for (auto* a : args) {
    if (a->long_name == l) return true;
    for (auto& s : a->visible_long_aliases)
      if (s == l) return true;
    for (auto& s : a->hidden_long_aliases)
      if (s == l) return true;
  }
  return false;
}

struct Row {
  std::string label;
  std::string help;
};

// Two-space indent, specs padded to the widest, two spaces, help; help lines
// after the first are indented to the help column.
void write_rows(std::string& out, const std::vector<Row>& rows) {
  // Widths are display columns, not bytes. With labels of 10 and 13 columns, width is 13, the
  // shorter label gets 13 - 10 + 2 = 5 spaces, and help starts at column 2 + 13 + 2 = 17, the
  // width + 4 used for continuation lines.
  std::size_t width = 0;
  for (auto& r : rows) width = std::max(width, util::display_width(r.label));
  for (auto& r : rows) {
    out += "  ";
    out += r.label;
    if (!r.help.empty()) {
      out.append(width - util::display_width(r.label) + 2, ' ');
      std::string_view h = r.help;
      std::size_t start = 0;
      bool first = true;
      // `<=` lets a help text that ends in a line feed yield one last empty line.
      while (start <= h.size()) {
        auto nl = h.find('\n', start);
        std::string_view line = h.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!first) {
          out += '\n';
          // Blank lines get no indent, which would leave trailing spaces.
          if (!line.empty()) out.append(width + 4, ' ');
        }
        out += line;
        first = false;
        if (nl == std::string_view::npos) break;
        start = nl + 1;
      }
    }
    out += '\n';
  }
}

std::string arg_help_text(const Arg& a, bool long_help) {
  // Each form falls back to the other: short help shows the long text when there is no short one,
  // and long help shows the short text when there is no long one.
  std::string h = long_help && !a.long_help.empty() ? a.long_help : (a.help.empty() ? a.long_help : a.help);
  std::vector<std::string> extra;
  if (!a.env.empty()) {
    if (a.hide_env_values) {
      extra.push_back("[env: " + a.env + "]");
    } else {
      // Read when the page is rendered, so the output depends on the current environment; an unset
      // variable looks like an empty one, "[env: NAME=]".
      const char* v = std::getenv(a.env.c_str());
      extra.push_back("[env: " + a.env + "=" + (v ? std::string(v) : std::string()) + "]");
    }
  }
  if (a.takes_value() && !a.default_values.empty() && !a.hide_default_value)
    extra.push_back("[default: " + join(a.default_values, ", ") + "]");
  if (!a.visible_long_aliases.empty()) {
    std::vector<std::string> v;
    for (auto& s : a.visible_long_aliases) v.push_back("--" + s);
    extra.push_back("[aliases: " + join(v, ", ") + "]");
  }
  if (!a.visible_short_aliases.empty()) {
    std::vector<std::string> v;
    for (char c : a.visible_short_aliases) v.push_back(std::string("-") + c);
    extra.push_back("[short aliases: " + join(v, ", ") + "]");
  }
  bool values_with_help = false;
  // The one-per-line list needs a visible value with help of its own; otherwise the names go into
  // the bracketed note further down, in long help as well.
  if (long_help && !a.hide_possible_values && a.type == ValueType::Enum)
    for (auto& p : a.possible_values) values_with_help = values_with_help || (!p.hidden && !p.help.empty());
  if (values_with_help) {
    // --help lists each value with its own help line.
    std::string list = "\n\nPossible values:";
    for (auto& p : a.possible_values) {
      if (p.hidden) continue;
      list += "\n- " + p.name;
      if (!p.help.empty()) list += ": " + p.help;
    }
    // The bracketed notes go in before the list, so they stay next to the help text instead of
    // trailing the last value.
    for (auto& e : extra) {
      if (!h.empty() && h.back() != '\n') h += ' ';
      h += e;
    }
    return h + list;
  }
  if (!a.hide_possible_values && a.takes_value()) {
    std::vector<std::string> v;
    if (a.type == ValueType::Enum) {
      for (auto& p : a.possible_values)
        if (!p.hidden) v.push_back(p.name);
    } else if (a.type == ValueType::Bool) {
      v = {"true", "false"};
    }
    if (!v.empty()) extra.push_back("[possible values: " + join(v, ", ") + "]");
  }
  for (auto& e : extra) {
    // No separator after an empty text or a line feed, so a note never starts with a stray space.
    if (!h.empty() && h.back() != '\n') h += ' ';
    h += e;
  }
  return h;
}

std::string option_label(const Arg& a) {
  std::string s;
  if (a.short_name && !a.long_name.empty()) {
    s = std::string("-") + a.short_name + ", --" + a.long_name;
  } else if (!a.long_name.empty()) {
    // Four spaces stand in for "-x, ", so long names line up whether or not there is a short form.
    s = "    --" + a.long_name;
  } else if (a.short_name) {
    s = std::string("-") + a.short_name;
  } else {
    s = "--" + a.id;
  }
  if (a.kind == ArgKind::Option) (s += ' ') += value_placeholder(a);
  return s;
}

// Brackets tell whether the value is needed: a required FILE gives "<FILE>", an optional repeated
// one "[FILE]...".
std::string positional_usage(const Arg& a) {
  std::string n = value_name_of(a);
  std::string s = a.required ? "<" + n + ">" : "[" + n + "]";
  if (a.multiple) s += "...";
  return s;
}

std::string command_names_row(const Command& c) { return c.name; }

struct Sections {
  std::vector<Row> commands, positionals, options;
};

// Collects the rows of all three sections for the last command, leaving out hidden entries. The
// built-in help and version rows are added after the sort, so they stay last whatever
// display_order says.
Sections build_sections(const std::vector<const Command*>& chain, bool long_help) {
  const Command& cmd = *chain.back();
  Sections s;
  bool any_visible_sub = false;
  for (const auto& sub : cmd.subcommands) {
    if (sub.hidden) continue;
    any_visible_sub = true;
    // Only the first line is used, which keeps a sub-command's description from spilling over
    // several lines.
    std::string help = long_help && !sub.long_about.empty() ? first_line(sub.long_about) : first_line(sub.about);
    if (!sub.visible_aliases.empty()) {
      if (!help.empty()) help += ' ';
      help += "[aliases: " + join(sub.visible_aliases, ", ") + "]";
    }
    s.commands.push_back({command_names_row(sub), help});
  }
  if (has_help_subcommand(cmd) && (any_visible_sub || !cmd.subcommands.empty()))
    s.commands.push_back({"help", "Print this message or the help of the given subcommand(s)"});

  auto args = effective_args(chain);
  bool any_long = false;
  // Finds out whether some long text differs from its short one; only then does the help row below
  // point to the other page.
  for (auto* a : args) any_long = any_long || (!a->long_help.empty() && a->long_help != a->help);
  any_long = any_long || (!cmd.long_about.empty() && cmd.long_about != cmd.about);
  for (auto* a : args) {
    if (a->hidden) continue;
    if (a->kind == ArgKind::Positional) {
      s.positionals.push_back({positional_usage(*a), arg_help_text(*a, long_help)});
    }
  }
  std::vector<const Arg*> opts;
  for (auto* a : args)
    if (!a->hidden && a->kind != ArgKind::Positional) opts.push_back(a);
  // Negative means unset and sorts as 1 << 20 (1048576), after the usual explicit orders. The sort
  // is stable, so ties keep the order of effective_args: own arguments, then inherited globals.
  std::stable_sort(opts.begin(), opts.end(), [](const Arg* x, const Arg* y) {
    int dx = x->display_order < 0 ? 1 << 20 : x->display_order;
    int dy = y->display_order < 0 ? 1 << 20 : y->display_order;
    return dx < dy;
  });
  for (auto* a : opts) s.options.push_back({option_label(*a), arg_help_text(*a, long_help)});
  auto b = builtin_flags(chain);
  std::string help_help = "Print help";
  if (any_long) help_help += long_help ? " (see a summary with '-h')" : " (see more with '--help')";
  if (b.help_short && b.help_long) s.options.push_back({"-h, --help", help_help});
  else if (b.help_long) s.options.push_back({"    --help", help_help});
  else if (b.help_short) s.options.push_back({"-h", help_help});
  if (b.version_short && b.version_long) s.options.push_back({"-V, --version", "Print version"});
  else if (b.version_long) s.options.push_back({"    --version", "Print version"});
  else if (b.version_short) s.options.push_back({"-V", "Print version"});
  return s;
}

std::string rows_text(const std::vector<Row>& rows) {
  std::string out;
  write_rows(out, rows);
  // Drops the last row's line feed, so the template's own text decides what follows a section.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Copies the template in one pass and replaces each {key}. Inserted text is not scanned again, so
// braces inside an about or help text come out literally.
std::string render_template(const std::string& tpl, const std::vector<const Command*>& chain, std::string_view bin,
                            bool long_help) {
  const Command& cmd = *chain.back();
  Sections s = build_sections(chain, long_help);
  std::string about = long_help && !cmd.long_about.empty() ? cmd.long_about : cmd.about;
  std::string out;
  std::size_t i = 0;
  while (i < tpl.size()) {
    if (tpl[i] != '{') {
      out += tpl[i++];
      continue;
    }
    auto close = tpl.find('}', i);
    // Without a closing brace the rest of the template is plain text.
    if (close == std::string::npos) {
      out.append(tpl, i, std::string::npos);
      break;
    }
    std::string_view key(tpl.data() + i + 1, close - i - 1);
    if (key == "about-with-newline") {
      if (!about.empty()) out += about + "\n";
    } else if (key == "about") {
      out += about;
    } else if (key == "usage") {
      out += render_usage(chain, bin);
    } else if (key == "usage-heading") {
      out += "Usage:";
    } else if (key == "options") {
      out += rows_text(s.options);
    } else if (key == "positionals") {
      out += rows_text(s.positionals);
    } else if (key == "subcommands") {
      out += rows_text(s.commands);
    } else if (key == "after-help") {
      if (!cmd.after_help.empty()) out += "\n" + cmd.after_help;
    } else if (key == "before-help") {
      out += cmd.before_help;
    } else if (key == "name") {
      out += cmd.name;
    } else if (key == "bin") {
      out += command_bin_name(chain, bin);
    } else if (key == "version") {
      out += chain.front()->version;
    } else if (key == "all-args") {
      std::string all;
      if (!s.positionals.empty()) all += "Arguments:\n" + rows_text(s.positionals) + "\n";
      // Each section ends in a line feed and a later one starts with another, giving one blank
      // line between them; the final line feed is removed afterwards.
      if (!s.options.empty())
        all += (all.empty() ? "" : "\n") + std::string("Options:\n") + rows_text(s.options) + "\n";
      if (!s.commands.empty())
        all += (all.empty() ? "" : "\n") + std::string("Commands:\n") + rows_text(s.commands) + "\n";
      if (!all.empty()) all.pop_back();
      out += all;
    } else {
      // An unknown key is kept with its braces, so a mistyped one shows up in the page.
      out.append(tpl, i, close - i + 1);
    }
    i = close + 1;
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  out += '\n';
  return out;
}

}  // namespace

std::vector<const Command*> resolve_command_path(const Command& root, const std::vector<std::string>& path,
                                                 std::size_t* matched) {
  // Starting with the root means the chain is never empty, even for an empty path. For "issue nope
  // list", where "nope" is unknown, the result is root and issue, with `matched` 1.
  std::vector<const Command*> chain{&root};
  std::size_t n = 0;
  for (const auto& w : path) {
    const Command* sub = chain.back()->find_sub(w);
    if (!sub) break;
    chain.push_back(sub);
    ++n;
  }
  if (matched) *matched = n;
  return chain;
}

std::vector<const Arg*> effective_args(const std::vector<const Command*>& chain) {
  // Inherited globals, shadowed (and stopped) by a level's own argument of the same id.
  std::vector<const Arg*> inherited;
  for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
    const Command* c = chain[k];
    for (const auto& a : c->args) {
      // The nearer definition replaces the farther one. If root has a global "repo" and a middle
      // command defines a local "repo", commands below the middle one inherit neither.
      auto it = std::find_if(inherited.begin(), inherited.end(), [&](const Arg* x) { return x->id == a.id; });
      if (it != inherited.end()) inherited.erase(it);
      if (a.global) inherited.push_back(&a);
    }
  }
  const Command& cmd = *chain.back();
  std::vector<const Arg*> out;
  out.reserve(cmd.args.size() + inherited.size());
  for (const auto& a : cmd.args) out.push_back(&a);
  for (auto* g : inherited) {
    // Only ids are compared; an own argument that merely reuses a global's long or short name
    // leaves that global in the list.
    bool shadowed = false;
    for (const auto& a : cmd.args) shadowed = shadowed || a.id == g->id;
    if (!shadowed) out.push_back(g);
  }
  return out;
}

// Each spelling is decided separately: an argument that takes -h removes only -h, and --help
// stays. Version flags need a chain holding just the root and a version text in either form.
BuiltinFlags builtin_flags(const std::vector<const Command*>& chain) {
  BuiltinFlags b;
  const Command& cmd = *chain.back();
  auto args = effective_args(chain);
  if (!cmd.disable_help_flag) {
    b.help_short = !defines_short(args, 'h');
    b.help_long = !defines_long(args, "help");
  }
  if (chain.size() == 1 && !cmd.disable_version_flag && (!cmd.version.empty() || !cmd.long_version.empty())) {
    b.version_short = !defines_short(args, 'V');
    b.version_long = !defines_long(args, "version");
  }
  return b;
}

// find_sub also looks at aliases, so a sub-command with the name or alias "help" replaces the
// built-in one.
bool has_help_subcommand(const Command& cmd) {
  return !cmd.disable_help_subcommand && !cmd.subcommands.empty() && cmd.find_sub("help") == nullptr;
}

std::string value_placeholder(const Arg& a) {
  std::string v = angled(value_name_of(a));
  // The dots go inside the brackets: an option with id "color" and 0 to 2 values gives
  // "[<COLOR>...]", with 0 to 1 "[<COLOR>]". A repeatable option with one value per use gets no
  // dots.
  if (a.max_values > 1 || (a.kind == ArgKind::Positional && a.multiple)) v += "...";
  if (a.kind == ArgKind::Option && a.min_values == 0) v = "[" + v + "]";
  return v;
}

// Unlike positional_usage, a positional has angle brackets even when it is optional.
std::string arg_display(const Arg& a) {
  if (a.kind == ArgKind::Positional) {
    std::string s = angled(value_name_of(a));
    if (a.multiple) s += "...";
    return s;
  }
  std::string s =
      !a.long_name.empty() ? "--" + a.long_name : (a.short_name ? std::string("-") + a.short_name : "--" + a.id);
  if (a.kind == ArgKind::Option) (s += ' ') += value_placeholder(a);
  return s;
}

std::string command_bin_name(const std::vector<const Command*>& chain, std::string_view bin) {
  std::string out(bin.empty() ? std::string_view(chain.front()->name) : bin);
  for (std::size_t i = 1; i < chain.size(); ++i) {
    out += ' ';
    out += chain[i]->name;
  }
  return out;
}

// An override is returned as it stands, without the program name. Otherwise required options are
// spelled out and the other visible ones collapse into one marker, as in "tool [OPTIONS] --name
// <NAME> [FILE]... [COMMAND]".
std::string render_usage(const std::vector<const Command*>& chain, std::string_view bin) {
  const Command& cmd = *chain.back();
  if (!cmd.override_usage.empty()) return cmd.override_usage;
  std::string out = command_bin_name(chain, bin);
  auto args = effective_args(chain);
  bool optional_opts = false;
  std::vector<std::string> required_opts, positionals;
  for (auto* a : args) {
    if (a->hidden) continue;
    if (a->kind == ArgKind::Positional) {
      positionals.push_back(positional_usage(*a));
    } else if (a->required) {
      required_opts.push_back(arg_display(*a));
    } else {
      optional_opts = true;
    }
  }
  auto b = builtin_flags(chain);
  // Built-in flags count as well, so a command without options of its own can still show the
  // marker.
  optional_opts = optional_opts || b.help_long || b.help_short || b.version_long || b.version_short;
  if (optional_opts) out += " [OPTIONS]";
  for (auto& r : required_opts) out += " " + r;
  for (auto& p : positionals) out += " " + p;
  if (!cmd.subcommands.empty()) out += cmd.subcommand_required ? " <COMMAND>" : " [COMMAND]";
  return out;
}

std::string render_help(const std::vector<const Command*>& chain, std::string_view bin, bool long_help) {
  const Command& cmd = *chain.back();
  // A template takes over the whole page: before-help, about and after-help appear only where it
  // names them.
  if (!cmd.help_template.empty()) return render_template(cmd.help_template, chain, bin, long_help);
  Sections s = build_sections(chain, long_help);
  std::string out;
  if (!cmd.before_help.empty()) out += cmd.before_help + "\n\n";
  std::string about = long_help && !cmd.long_about.empty() ? cmd.long_about : cmd.about;
  if (!about.empty()) out += about + "\n\n";
  out += "Usage: " + render_usage(chain, bin) + "\n";
  if (!s.commands.empty()) {
    out += "\nCommands:\n";
    write_rows(out, s.commands);
  }
  if (!s.positionals.empty()) {
    out += "\nArguments:\n";
    write_rows(out, s.positionals);
  }
  if (!s.options.empty()) {
    out += "\nOptions:\n";
    write_rows(out, s.options);
  }
  if (!cmd.after_help.empty()) out += "\n" + cmd.after_help + "\n";
  while (out.size() > 1 && out.back() == '\n' && out[out.size() - 2] == '\n') out.pop_back();
  return out;
}

std::string render_help(const Command& root, const std::vector<std::string>& path, bool long_help) {
  // Words after the first unknown one are ignored, so the page is that of the deepest command
  // matched.
  return render_help(resolve_command_path(root, path), root.name, long_help);
}

}  // namespace quarn::cli
