#pragma once
// The declarative command tree: every command, argument, alias and help text
// is data built with these types. Parsing, help, completion scripts and
// argument extraction all read the same tree.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarn::cli {

// How an argument takes words from the command line.
enum class ArgKind {
  Flag,        // switch without a value: stores "true" when given, "false" otherwise
  Count,       // switch that may repeat; stores the number of times given
  Option,      // --name VALUE / --name=VALUE / -n VALUE / -nVALUE
  Positional,  // by position among the command's positionals
};

// How a value is converted and checked by the parser before extraction.
enum class ValueType {
  Text,
  Path,
  Bool,  // "true" / "false" as a value (an option whose value is a boolean)
  U8,
  U16,
  U32,
  I32,
  I64,
  U64,
  USize,
  Enum,  // one of possible_values (exact, case-sensitive)
};

// What completion scripts offer for a value.
enum class ValueHint { None, FilePath, DirPath, AnyPath, CommandName, Url, Other };

struct PossibleValue {
  std::string name;
  std::string help;
  bool hidden = false;
  std::vector<std::string> aliases;
};

// A custom value check: returns an error text (without the parser's framing)
// to reject the value, nothing to accept it.
using ValueCheck = std::function<std::optional<std::string>(const std::string&)>;

struct Arg {
  std::string id;  // record field name, snake_case
  ArgKind kind = ArgKind::Option;
  char short_name = 0;
  std::string long_name;  // without the leading "--"
  std::vector<std::string> visible_long_aliases;
  std::vector<std::string> hidden_long_aliases;
  std::vector<char> visible_short_aliases;
  std::vector<char> hidden_short_aliases;
  std::string value_name;  // shown as <VALUE_NAME>; empty: the id in capitals
  std::string help;
  std::string long_help;
  bool required = false;
  bool global = false;  // accepted at any depth below, shown in every help below
  // A local option that takes a global one's name or short form, and so hides
  // it in this command, on purpose (the tree check refuses it otherwise).
  bool shadows_global = false;
  bool hidden = false;    // accepted but not shown in help or completion
  bool multiple = false;  // repeatable option / positional taking several words
  // Number of values per occurrence for options (1 by default); a positional
  // with `multiple` takes every remaining positional word.
  int min_values = 1;
  int max_values = 1;
  // Split each value at this character ("a,b" -> "a", "b").
  char value_delimiter = 0;
  // Takes every remaining word, also words that begin with "-".
  bool trailing = false;
  bool allow_hyphen_values = false;
  bool allow_negative_numbers = false;
  bool require_equals = false;
  std::vector<std::string> default_values;
  // Value stored when the option is given without a value (min_values == 0).
  std::optional<std::string> default_missing_value;
  std::string env;  // environment variable supplying the value when absent
  bool hide_env_values = false;
  bool hide_default_value = false;
  bool hide_possible_values = false;
  ValueType type = ValueType::Text;
  std::vector<PossibleValue> possible_values;
  std::optional<int64_t> min;   // inclusive range for signed types
  std::optional<uint64_t> max;  // inclusive range upper bound
  ValueCheck check;
  ValueHint hint = ValueHint::None;
  std::vector<std::string> conflicts_with;           // argument ids
  std::vector<std::string> requires_args;            // argument ids
  std::vector<std::string> required_unless_present;  // ids: required unless any is given
  int display_order = -1;

  // Out of line: an Arg has some thirty members, and hundreds of command
  // files would each compile its copy, move and destruction again.
  Arg();
  Arg(const Arg&);
  Arg(Arg&&) noexcept;
  Arg& operator=(const Arg&);
  Arg& operator=(Arg&&) noexcept;
  ~Arg();

  // --- builders -----------------------------------------------------------
  // Built in the returned object itself: an Arg is large and the tree has
  // hundreds, so a move per builder call shows at start-up.
  static Arg flag(std::string id) { return made(std::move(id), ArgKind::Flag); }
  static Arg count(std::string id) { return made(std::move(id), ArgKind::Count); }
  static Arg option(std::string id) { return made(std::move(id), ArgKind::Option); }
  static Arg positional(std::string id) { return made(std::move(id), ArgKind::Positional); }

  // One line per builder reads as a table.
  // clang-format off
  Arg&& short_(char c) && { short_name = c; return std::move(*this); }
  Arg&& long_(std::string l) && { long_name = std::move(l); return std::move(*this); }
  Arg&& alias(std::string l) && { visible_long_aliases.push_back(std::move(l)); return std::move(*this); }
  Arg&& hidden_alias(std::string l) && { hidden_long_aliases.push_back(std::move(l)); return std::move(*this); }
  Arg&& short_alias(char c) && { visible_short_aliases.push_back(c); return std::move(*this); }
  Arg&& hidden_short_alias(char c) && { hidden_short_aliases.push_back(c); return std::move(*this); }
  Arg&& value_name_(std::string v) && { value_name = std::move(v); return std::move(*this); }
  Arg&& help_(std::string h) && { help = std::move(h); return std::move(*this); }
  Arg&& long_help_(std::string h) && { long_help = std::move(h); return std::move(*this); }
  Arg&& required_(bool r = true) && { required = r; return std::move(*this); }
  Arg&& global_(bool g = true) && { global = g; return std::move(*this); }
  Arg&& shadows_global_() && { shadows_global = true; return std::move(*this); }
  Arg&& hidden_(bool h = true) && { hidden = h; return std::move(*this); }
  Arg&& multiple_(bool m = true) && { multiple = m; return std::move(*this); }
  Arg&& num_values(int lo, int hi) && { min_values = lo; max_values = hi; return std::move(*this); }
  Arg&& delimiter(char c) && { value_delimiter = c; return std::move(*this); }
  Arg&& trailing_(bool t = true) && { trailing = t; multiple = t || multiple; allow_hyphen_values = t || allow_hyphen_values; return std::move(*this); }
  Arg&& allow_hyphen_values_(bool a = true) && { allow_hyphen_values = a; return std::move(*this); }
  Arg&& allow_negative_numbers_(bool a = true) && { allow_negative_numbers = a; return std::move(*this); }
  Arg&& require_equals_(bool r = true) && { require_equals = r; return std::move(*this); }
  Arg&& default_(std::string v) && { default_values = {std::move(v)}; return std::move(*this); }
  Arg&& defaults_(std::vector<std::string> v) && { default_values = std::move(v); return std::move(*this); }
  Arg&& default_missing(std::string v) && { default_missing_value = std::move(v); return std::move(*this); }
  Arg&& env_(std::string e) && { env = std::move(e); return std::move(*this); }
  Arg&& hide_env_values_(bool h = true) && { hide_env_values = h; return std::move(*this); }
  Arg&& hide_default_value_(bool h = true) && { hide_default_value = h; return std::move(*this); }
  Arg&& hide_possible_values_(bool h = true) && { hide_possible_values = h; return std::move(*this); }
  Arg&& type_(ValueType t) && { type = t; return std::move(*this); }
  // Integer type with an inclusive range, e.g. .range(ValueType::I64, 1, 100).
  Arg&& range(ValueType t, std::optional<int64_t> lo, std::optional<uint64_t> hi) && { type = t; min = lo; max = hi; return std::move(*this); }
  Arg&& possible(std::vector<PossibleValue> v) && { type = ValueType::Enum; possible_values = std::move(v); return std::move(*this); }
  Arg&& possible(std::initializer_list<const char*> names) && {
    type = ValueType::Enum;
    for (auto* n : names) possible_values.push_back(PossibleValue{n, {}, false, {}});
    return std::move(*this);
  }
  Arg&& check_(ValueCheck c) && { check = std::move(c); return std::move(*this); }
  Arg&& hint_(ValueHint h) && { hint = h; return std::move(*this); }
  Arg&& conflicts(std::vector<std::string> ids) && { for (auto& i : ids) conflicts_with.push_back(std::move(i)); return std::move(*this); }
  Arg&& requires_(std::vector<std::string> ids) && { for (auto& i : ids) requires_args.push_back(std::move(i)); return std::move(*this); }
  Arg&& required_unless(std::vector<std::string> ids) && { for (auto& i : ids) required_unless_present.push_back(std::move(i)); return std::move(*this); }

  // clang-format on
  bool takes_value() const { return kind == ArgKind::Option || kind == ArgKind::Positional; }

 private:
  static Arg made(std::string i, ArgKind k) {
    Arg a;
    a.id = std::move(i);
    a.kind = k;
    if (k == ArgKind::Flag || k == ArgKind::Count) {
      a.min_values = 0;
      a.max_values = 0;
    }
    return a;
  }
};

// A named set of argument ids with a rule among them.
struct ArgGroup {
  std::string id;
  std::vector<std::string> args;
  bool required = false;  // at least one member must be given
  bool multiple = true;   // false: members conflict with each other
};

// What runs when a command is chosen; defined by the program using the tree
// (cli/command.h), opaque to the engine.
struct CommandAction {
  virtual ~CommandAction() = default;
};

struct Command {
  std::string name;
  std::string about;
  std::string long_about;
  std::string before_help;
  std::string after_help;
  std::string override_usage;  // replaces the generated usage line
  std::string help_template;   // replaces the default help layout
  std::string version;         // -V (root only)
  std::string long_version;    // --version (root only)
  std::vector<std::string> visible_aliases;
  std::vector<std::string> hidden_aliases;
  bool hidden = false;
  std::vector<Arg> args;
  std::vector<ArgGroup> groups;
  std::vector<Command> subcommands;
  bool subcommand_required = false;
  // No argument at all: print this command's help as an error (exit 2).
  bool arg_required_else_help = false;
  // Unknown sub-command words are kept as external words (root only).
  bool allow_external_subcommands = false;
  // Positionals and sub-commands share the words: a word that names no
  // sub-command is a positional value.
  bool subcommand_negates_reqs = false;
  bool args_conflict_with_subcommands = false;
  bool disable_help_subcommand = false;
  bool disable_help_flag = false;
  bool disable_version_flag = false;
  // The program's own group pages (cli/subcommand_help.h). A group whose page
  // lists its sub-commands in titled sections declares each section's key and
  // title in page order, and the page's example commands; each of its
  // sub-commands names the key of its section and its place there (from 1).
  std::vector<std::pair<std::string, std::string>> help_sections;
  std::vector<std::string> help_examples;
  std::string section;
  int section_rank = 0;
  std::shared_ptr<const CommandAction> action;

  // Out of line, as Arg's.
  Command();
  explicit Command(std::string n);
  Command(const Command&);
  Command(Command&&) noexcept;
  Command& operator=(const Command&);
  Command& operator=(Command&&) noexcept;
  ~Command();

  // One line per builder reads as a table.
  // clang-format off
  Command&& about_(std::string a) && { about = std::move(a); return std::move(*this); }
  Command&& long_about_(std::string a) && { long_about = std::move(a); return std::move(*this); }
  Command&& before_help_(std::string a) && { before_help = std::move(a); return std::move(*this); }
  Command&& after_help_(std::string a) && { after_help = std::move(a); return std::move(*this); }
  Command&& usage_(std::string u) && { override_usage = std::move(u); return std::move(*this); }
  Command&& template_(std::string t) && { help_template = std::move(t); return std::move(*this); }
  Command&& alias(std::string a) && { visible_aliases.push_back(std::move(a)); return std::move(*this); }
  Command&& hidden_alias(std::string a) && { hidden_aliases.push_back(std::move(a)); return std::move(*this); }
  Command&& hidden_(bool h = true) && { hidden = h; return std::move(*this); }
  Command&& arg(Arg a) && { push_arg(std::move(a)); return std::move(*this); }
  Command&& group(ArgGroup g) && { groups.push_back(std::move(g)); return std::move(*this); }
  Command&& sub(Command c) && { push_sub(std::move(c)); return std::move(*this); }
  Command&& subcommand_required_(bool r = true) && { subcommand_required = r; return std::move(*this); }
  Command&& arg_required_else_help_(bool r = true) && { arg_required_else_help = r; return std::move(*this); }
  Command&& allow_external_(bool a = true) && { allow_external_subcommands = a; return std::move(*this); }
  Command&& subcommand_negates_reqs_(bool a = true) && { subcommand_negates_reqs = a; return std::move(*this); }
  Command&& args_conflict_with_subcommands_(bool a = true) && { args_conflict_with_subcommands = a; return std::move(*this); }
  Command&& section_(std::string key, int rank) && { section = std::move(key); section_rank = rank; return std::move(*this); }
  Command&& help_section_(std::string key, std::string title) && { help_sections.emplace_back(std::move(key), std::move(title)); return std::move(*this); }
  Command&& example_(std::string command_line) && { help_examples.push_back(std::move(command_line)); return std::move(*this); }

  // Lvalue forms for builders that add to a command step by step.
  Command& add_arg(Arg a) { push_arg(std::move(a)); return *this; }
  Command& add_sub(Command c) { push_sub(std::move(c)); return *this; }
  // clang-format on

  // A group of sub-commands: requires one and answers a bare group with its help.
  Command&& as_group() && {
    subcommand_required = true;
    arg_required_else_help = true;
    return std::move(*this);
  }

  // Most commands have a handful of arguments: room for four up front saves
  // moving the large Arg records on each early regrowth.
  void push_arg(Arg&& a);
  void push_sub(Command&& c);

  const Command* find_sub(std::string_view word) const {
    for (const auto& c : subcommands) {
      if (c.name == word) return &c;
      for (const auto& a : c.visible_aliases)
        if (a == word) return &c;
      for (const auto& a : c.hidden_aliases)
        if (a == word) return &c;
    }
    return nullptr;
  }
};

}  // namespace quarn::cli
