/*
 * Walks a built command tree and reports, as lines of text, where arguments disagree with the
 * record members bound to them, refer to unknown ids, hide global options or lack a proper place
 * on their group's help page. The root's global arguments are gathered first, because the
 * reference and shadowing checks read them at every depth. Findings collect in one list and do not
 * stop the walk, so a single pass shows them together; an empty list means nothing was found.
 */
#include "cli/kit/command_check.h"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "cli/kit/command.h"
#include "cli/tree/integer_range.h"

namespace quarn::cli {
namespace {

// The values an integer argument can deliver: its declared range within
// its value type's own.
IntegerRange delivered_range(const Arg& a) {
  // A counted switch is measured as 0..255 whatever its value type, so without a narrower declared
  // range an i8 member, which ends at 127, is reported.
  if (a.kind == ArgKind::Count) return declared_range(a, {0, UINT8_MAX});
  // check_binding returns early for a type without an integer range, so the empty fallback is not
  // reached from there.
  return declared_range(a, integer_type_range(a.type).value_or(IntegerRange{}));
}

// A delimiter is enough on its own, since one word such as "a,b" then yields two values.
bool many_values(const Arg& a) { return a.multiple || a.value_delimiter != 0 || a.max_values > 1; }

// What the parser leaves for an argument that is not given, as the member's
// text would read (values joined with ","); none when it leaves nothing.
std::optional<std::string> absent_value(const Arg& a, const MemberShape& s) {
  // Switches are answered before default_values is looked at, because they ignore it;
  // check_default reports such a default separately.
  if (a.kind == ArgKind::Flag) return "false";
  if (a.kind == ArgKind::Count) return "0";
  if (a.default_values.empty()) {
    // A plain bool option left out reads as false, so a member initialised to true is reported. An
    // optional bool has an empty state and falls through to none.
    if (s.kind == MemberShape::Kind::Bool && s.holder == MemberShape::Holder::Value) return "false";
    return std::nullopt;
  }
  // Joined the same way as value_text joins a list member, since the two are compared as text: a
  // default of "08" differs from an integer member's "8".
  std::string out;
  for (const auto& v : a.default_values) out += (out.empty() ? "" : ",") + v;
  return out;
}

// The global sets must be filled before walk starts; problems grows in the order of the walk.
struct Checker {
  std::set<std::string> globals;
  std::set<std::string> global_longs;
  std::set<char> global_shorts;
  std::vector<std::string> problems;

  // A local option named like a global one hides the global in this command
  // (and its help then shows one line for both): only when declared so.
  void check_shadowing(const std::string& path, const Arg& a) {
    if (a.global || a.shadows_global) return;
    std::vector<std::string> longs = a.visible_long_aliases;
    longs.insert(longs.end(), a.hidden_long_aliases.begin(), a.hidden_long_aliases.end());
    if (!a.long_name.empty()) longs.push_back(a.long_name);
    for (const auto& l : longs)
      if (global_longs.count(l))
        add(path, a.id, fmt::format("takes the global option's name '--{}' without shadows_global_()", l));
    std::vector<char> shorts = a.visible_short_aliases;
    shorts.insert(shorts.end(), a.hidden_short_aliases.begin(), a.hidden_short_aliases.end());
    if (a.short_name) shorts.push_back(a.short_name);
    for (char c : shorts)
      if (global_shorts.count(c))
        add(path, a.id, fmt::format("takes the global option's short form '-{}' without shadows_global_()", c));
  }

  void add(const std::string& path, const std::string& id, const std::string& what) {
    problems.push_back(fmt::format("{}: '{}' {}", path, id, what));
  }

  // The declared default is the one the program uses; the member's own
  // initialiser must not tell a reader another.
  void check_default(const std::string& path, const Arg& a, const ArgBinding& b) {
    const bool plain = b.shape.holder == MemberShape::Holder::Value;
    const bool is_switch = a.kind == ArgKind::Flag || a.kind == ArgKind::Count;
    if (is_switch && !a.default_values.empty())
      add(path, a.id, fmt::format("is a switch, which ignores its default '{}'", a.default_values.front()));
    // A required argument is given on the command line, so the initialiser of its plain member has
    // nothing to contradict.
    if (plain && a.required) return;
    const auto initial = b.initial();
    const auto absent = absent_value(a, b.shape);
    // Only optionals and lists can be empty here. A plain std::string starts as "", which is a
    // value, so a default of "x" beside it is reported.
    if (!initial || (plain && !absent)) return;  // an empty member; a missing default is reported apart
    if (!absent) add(path, a.id, fmt::format("has no default but its member starts as '{}'", *initial));
    else if (*absent != *initial)
      add(path, a.id, fmt::format("defaults to '{}' but its member starts as '{}'", *absent, *initial));
  }

  void check_binding(const std::string& path, const Arg& a, const MemberShape& s) {
    using H = MemberShape::Holder;
    using K = MemberShape::Kind;
    const bool list = s.holder == H::List || s.holder == H::OptionalList;
    const bool is_switch = a.kind == ArgKind::Flag;
    if (list && !many_values(a)) add(path, a.id, "is single-valued but its member is a list");
    if (!list && many_values(a)) add(path, a.id, "takes several values but its member holds one");

    // A bool member is settled in this branch; the checks below can assume another kind.
    if (s.kind == K::Bool) {
      if (!is_switch && a.type != ValueType::Bool)
        add(path, a.id, "is neither a switch nor a boolean option but its member is bool");
      return;
    }
    if (is_switch) {
      add(path, a.id, fmt::format("is a switch but its member is {}", s.type_name));
      return;
    }
    // Without a value the member would keep its initialiser, and the handler could not tell that
    // from a given one. Optionals and lists show absence themselves, and a count delivers 0.
    if (s.holder == H::Value && !a.required && a.default_values.empty() && a.kind != ArgKind::Count)
      add(path, a.id, fmt::format("may be absent but its member ({}) has no empty state", s.type_name));

    if (s.kind == K::Integer) {
      if (!integer_type_range(a.type) && a.kind != ArgKind::Count) {
        add(path, a.id, fmt::format("is not an integer argument but its member is {}", s.type_name));
        return;
      }
      auto [lo, hi] = delivered_range(a);
      // Both ends must fit: for a u8 member, 1..100 passes, while 1..300 is reported because 300
      // exceeds 255.
      if (lo < s.min || hi > s.max)
        add(path, a.id, fmt::format("takes {}..{}, more than its member ({}) holds", lo, hi, s.type_name));
    } else if (s.kind == K::Enum) {
      if (a.type != ValueType::Enum) {
        add(path, a.id, "is not a word list but its member is an enumeration");
        return;
      }
      // Each offered word and alias goes through the enumeration's own converter. The reverse is
      // not checked: an enumerator that no word offers passes silently.
      for (const auto& pv : a.possible_values) {
        if (!s.accepts(pv.name)) add(path, a.id, fmt::format("offers '{}', which its enumeration lacks", pv.name));
        for (const auto& al : pv.aliases)
          if (!s.accepts(al)) add(path, a.id, fmt::format("offers '{}', which its enumeration lacks", al));
      }
    }
  }

  void check_references(const std::string& path, const Command& c) {
    // References resolve against the globals and this command's own arguments and groups; a
    // parent's non-global argument does not count.
    std::set<std::string> ids = globals;
    for (const auto& a : c.args) ids.insert(a.id);
    for (const auto& g : c.groups) ids.insert(g.id);
    auto need = [&](const std::string& owner, const std::string& ref) {
      if (!ids.count(ref)) add(path, owner, fmt::format("refers to '{}', which names no argument", ref));
    };
    for (const auto& a : c.args) {
      for (const auto& r : a.conflicts_with) need(a.id, r);
      for (const auto& r : a.requires_args) need(a.id, r);
      for (const auto& r : a.required_unless_present) need(a.id, r);
    }
    for (const auto& g : c.groups)
      for (const auto& r : g.args) need(g.id, r);
  }

  void walk(const Command& c, const std::string& path) {
    check_references(path, c);
    for (const auto& a : c.args) check_shadowing(path, a);
    // Null both when there is no action and when the action is of another class. That is accepted
    // for a group, but not for a command without sub-commands.
    auto* action = dynamic_cast<const RunnableAction*>(c.action.get());
    if (!action) {
      if (c.subcommands.empty()) problems.push_back(path + ": a command without an argument record");
      for (const auto& a : c.args)
        if (!a.global) add(path, a.id, "belongs to a command without an argument record");
    } else {
      std::set<std::string> bound;
      for (const auto& b : action->bindings()) {
        // A second binding of the same id is reported and still checked, as its member may have a
        // different shape.
        if (!bound.insert(b.id).second) add(path, b.id, "is bound twice");
        const Arg* arg = nullptr;
        for (const auto& a : c.args)
          if (a.id == b.id) arg = &a;
        if (!arg) {
          add(path, b.id, "is bound but not declared");
          continue;
        }
        check_binding(path, *arg, b.shape);
        check_default(path, *arg, b);
      }
      // The opposite direction: an argument without a binding would be parsed, but its value would
      // never reach the record.
      for (const auto& a : c.args)
        if (!a.global && !bound.count(a.id)) add(path, a.id, "is bound to no member");
    }
    check_sections(path, c);
    for (const auto& s : c.subcommands) walk(s, path + " " + s.name);
  }

  // A group with titled sections on its page places every listed
  // sub-command in one of them, each at a rank of its own.
  void check_sections(const std::string& path, const Command& c) {
    std::set<std::string> keys;
    for (const auto& [key, title] : c.help_sections) keys.insert(key);
    // Ranks are unique per section, so rank 1 may appear in two sections but not twice in one; the
    // later sub-command is the one reported.
    std::set<std::pair<std::string, int>> ranks;
    for (const auto& s : c.subcommands) {
      // Hidden sub-commands are not listed, so their section and rank are left unchecked.
      if (s.hidden) continue;
      const std::string sub = path + " " + s.name;
      // The chain reports at most one problem per sub-command, and a rank is recorded only once
      // its section is known and the rank is at least 1.
      if (keys.empty()) {
        if (!s.section.empty())
          problems.push_back(fmt::format("{}: section '{}' on a group page without sections", sub, s.section));
      } else if (s.section.empty()) {
        problems.push_back(sub + ": no section on its group's page");
      } else if (!keys.count(s.section)) {
        problems.push_back(fmt::format("{}: section '{}' is none of its group's", sub, s.section));
      } else if (s.section_rank < 1) {
        problems.push_back(fmt::format("{}: rank {} in section '{}' is below 1", sub, s.section_rank, s.section));
      } else if (!ranks.emplace(s.section, s.section_rank).second) {
        problems.push_back(fmt::format("{}: rank {} in section '{}' is taken", sub, s.section_rank, s.section));
      }
    }
  }
};

}  // namespace

// Returns the problems found below and at the root, each starting with the command's full path.
// The root gets only the reference check; its own bindings and sections are not examined.
std::vector<std::string> check_command_tree(const Command& root) {
  Checker ch;
  for (const auto& a : root.args) {
    if (!a.global) continue;
    ch.globals.insert(a.id);
    if (!a.long_name.empty()) ch.global_longs.insert(a.long_name);
    if (a.short_name) ch.global_shorts.insert(a.short_name);
  }
  ch.check_references(root.name, root);
  for (const auto& s : root.subcommands) ch.walk(s, root.name + " " + s.name);
  // A member of a local object is not moved implicitly, so without std::move the list would be
  // copied.
  return std::move(ch.problems);
}

}  // namespace quarn::cli
