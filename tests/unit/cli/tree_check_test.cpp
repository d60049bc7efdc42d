// Every command's arguments and its record agree, over the whole tree; and
// the check does catch each kind of mismatch.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/root_command.h"
#include "cli/kit/command.h"
#include "cli/kit/command_check.h"
#include "cli/kit/value_enums.h"

namespace quarn::cli {
namespace {

// Each problem ends with its own newline, so a failed expectation prints one problem to a line; an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Runs the checker over the tree that build_root_command returns, not over a sample, so a command
// there whose arguments disagree with its record fails here, with the checker's own wording as the
// message.
TEST(TreeCheck, EveryArgumentOfTheWholeTreeFitsItsMember) {
  auto problems = check_command_tree(build_root_command());
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

// The record the cases bind to, with a member for each shape they need: plain text, optional text,
// bool, list, narrow integer and enumeration. The initialisers are quoted in the expected messages
// ('30', 'true', 'fast', 'completed', 'a,b'), so a change to one must be carried into kCases.
struct Rec {
  std::string name;
  std::optional<std::string> title;
  bool yes = false;
  std::vector<std::string> labels;
  std::uint8_t small = 0;
  std::optional<CloseReason> reason;
  // Members whose initialisers the default cases compare.
  std::int64_t limit = 30;
  bool on = true;
  // An optional that starts with a value, so leaving out the default is a mismatch here; sort
  // below starts empty, and a default of 'name' is accepted for it.
  std::optional<std::string> mode = "fast";
  CloseReason why = CloseReason::Completed;
  std::vector<std::string> tags = {"a", "b"};
  std::optional<std::string> sort;
};

// Hangs the command under a root named quarnctl, which gives the messages their 'quarnctl x:'
// prefix. The root's global option --repo, -R is what the cases on global names collide with, and
// a valid target for conflicts({"repo"}).
Command root_with(Command c) {
  Command root("quarnctl");
  root.add_arg(Arg::option("repo").long_("repo").short_('R').global_());
  root.add_sub(std::move(c));
  return root;
}

Arg opt(std::string id) { return Arg::option(id).long_(id); }

// make is a plain function pointer, which lambdas without captures convert to, so each command is
// built when its case runs. A null expected means the tree must give no problem at all.
struct Case {
  const char* what;
  Command (*make)();
  const char* expected;  // one of the problems, exactly
};

const Case kCases[] = {
    {"plain member, optional argument", [] { return Command(Cmd<Rec>("x").arg(&Rec::name, opt("name"))); },
     "quarnctl x: 'name' may be absent but its member (text) has no empty state"},
    {"sub-command under a command with a record",
     [] {
       // A command may have both a record and sub-commands. y carries NoArgs so that it is not
       // reported as a leaf without a record, as the bare Command("x") further down is.
       return Command(Cmd<Rec>("x")
                          .arg(&Rec::title, opt("title"))
                          .arg(&Rec::yes, Arg::flag("yes").long_("yes"))
                          .sub(Cmd<NoArgs>("y")));
     },
     nullptr},
    {"declared argument no member takes",
     [] {
       // keyword is added after the conversion to Command, past the arg() call that ties an
       // argument to a member, so it ends up declared with no member behind it.
       Command c = Cmd<Rec>("x").arg(&Rec::title, opt("title"));
       c.add_arg(opt("keyword"));
       return c;
     },
     "quarnctl x: 'keyword' is bound to no member"},
    {"bool member from a text option", [] { return Command(Cmd<Rec>("x").arg(&Rec::yes, opt("yes"))); },
     "quarnctl x: 'yes' is neither a switch nor a boolean option but its member is bool"},
    {"list member from a single value", [] { return Command(Cmd<Rec>("x").arg(&Rec::labels, opt("labels"))); },
     "quarnctl x: 'labels' is single-valued but its member is a list"},
    {"one member from several values", [] { return Command(Cmd<Rec>("x").arg(&Rec::title, opt("title").multiple_())); },
     "quarnctl x: 'title' takes several values but its member holds one"},
    {"integer range wider than the member",
     [] { return Command(Cmd<Rec>("x").arg(&Rec::small, opt("small").range(ValueType::U32, 0, 1000).default_("1"))); },
     "quarnctl x: 'small' takes 0..1000, more than its member (u8) holds"},
    {"word the enumeration lacks",
     [] {
       // The underscore is the fault: the enumeration's word is 'not-planned', which
       // SoundDeclarationsPass offers for the same member without a problem.
       return Command(Cmd<Rec>("x").arg(&Rec::reason, opt("reason").possible({"completed", "not_planned"})));
     },
     "quarnctl x: 'reason' offers 'not_planned', which its enumeration lacks"},
    {"conflict with an unknown id",
     [] { return Command(Cmd<Rec>("x").arg(&Rec::title, opt("title").conflicts({"titel"}))); },
     "quarnctl x: 'title' refers to 'titel', which names no argument"},
    {"leaf without a record", [] { return Command("x"); }, "quarnctl x: a command without an argument record"},
    {"default other than the member's initialiser",
     [] { return Command(Cmd<Rec>("x").arg(&Rec::limit, opt("limit").range(ValueType::I64, 0, 100).default_("7"))); },
     "quarnctl x: 'limit' defaults to '7' but its member starts as '30'"},
    {"switch whose member starts on", [] { return Command(Cmd<Rec>("x").arg(&Rec::on, Arg::flag("on").long_("on"))); },
     "quarnctl x: 'on' defaults to 'false' but its member starts as 'true'"},
    {"switch with a default the parser ignores",
     [] { return Command(Cmd<Rec>("x").arg(&Rec::yes, Arg::flag("yes").long_("yes").default_("true"))); },
     "quarnctl x: 'yes' is a switch, which ignores its default 'true'"},
    {"optional member with a value but no default", [] { return Command(Cmd<Rec>("x").arg(&Rec::mode, opt("mode"))); },
     "quarnctl x: 'mode' has no default but its member starts as 'fast'"},
    {"optional member with another value than its default",
     [] { return Command(Cmd<Rec>("x").arg(&Rec::mode, opt("mode").default_("slow"))); },
     "quarnctl x: 'mode' defaults to 'slow' but its member starts as 'fast'"},
    {"enumeration member on another word",
     [] {
       return Command(
           Cmd<Rec>("x").arg(&Rec::why, opt("why").possible({"completed", "not-planned"}).default_("not-planned")));
     },
     "quarnctl x: 'why' defaults to 'not-planned' but its member starts as 'completed'"},
    {"list member with other items",
     [] {
       return Command(Cmd<Rec>("x").arg(&Rec::tags, opt("tags").delimiter(',').defaults_({"a", "c"})));
     },
     "quarnctl x: 'tags' defaults to 'a,c' but its member starts as 'a,b'"},
    {"defaults that agree, an empty optional with a default",
     [] {
       // Each default is the text form of its member's initialiser, such as '30' for limit and
       // 'a,b' for tags. sort is the exception: its member starts empty, and that does not count
       // as disagreeing with the default 'name'.
       return Command(Cmd<Rec>("x")
                          .arg(&Rec::limit, opt("limit").range(ValueType::I64, 0, 100).default_("30"))
                          .arg(&Rec::on, opt("on").type_(ValueType::Bool).default_("true"))
                          .arg(&Rec::mode, opt("mode").default_("fast"))
                          .arg(&Rec::why, opt("why").possible({"completed", "not-planned"}).default_("completed"))
                          .arg(&Rec::tags, opt("tags").delimiter(',').defaults_({"a", "b"}))
                          .arg(&Rec::sort, opt("sort").default_("name")));
     },
     nullptr},
    {"a local option named like a global one",
     [] { return Command(Cmd<Rec>("x").arg(&Rec::sort, opt("sort").long_("repo"))); },
     "quarnctl x: 'sort' takes the global option's name '--repo' without shadows_global_()"},
    {"a local option with the global one's short form",
     [] { return Command(Cmd<Rec>("x").arg(&Rec::sort, opt("sort").short_('R'))); },
     "quarnctl x: 'sort' takes the global option's short form '-R' without shadows_global_()"},
    {"a local option that hides the global one on purpose",
     [] { return Command(Cmd<Rec>("x").arg(&Rec::sort, opt("repo").short_('R').shadows_global_())); }, nullptr},
    {"required argument: the initialiser is never used",
     [] { return Command(Cmd<Rec>("x").arg(&Rec::limit, opt("limit").range(ValueType::I64, 0, 100).required_())); },
     nullptr},
};

TEST(TreeCheck, EachMismatchIsNamedWithItsCommandAndId) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    auto problems = check_command_tree(root_with(c.make()));
    if (!c.expected) {
      // Sound: a sub-command under a command with a record, a global id.
      EXPECT_TRUE(problems.empty()) << joined(problems);
      continue;
    }
    // The expected text has to be among the problems but need not be the sole one, so a
    // declaration may draw further reports without failing its case. The section cases below are
    // stricter.
    bool found = false;
    for (const auto& p : problems) found = found || p == c.expected;
    EXPECT_TRUE(found) << joined(problems);
  }
}

// A group with titled sections on its page: one sound sub-command, then one
// with the fault.
Command sectioned_with(Command faulty) {
  // a holds rank 1 in 'core', which the taken-rank case runs into and which is why the sound case
  // uses rank 2. hidden has no section, and the sound case shows that a hidden sub-command needs
  // none.
  return Command("g")
      .help_section_("core", "常用命令")
      .help_section_("more", "更多")
      .sub(Cmd<NoArgs>("a").section_("core", 1))
      .sub(Cmd<NoArgs>("hidden").hidden_())
      .sub(std::move(faulty))
      .as_group();
}

struct SectionCase {
  const char* what;
  Command (*make)();
  const char* expected;  // the only problem, exactly; none for a sound tree
};

// The sub-command under test is called b throughout, so the problems start with 'quarnctl g b'.
// The last case builds its own group because sectioned_with declares sections on the one it makes.
const SectionCase kSectionCases[] = {
    {"every listed sub-command placed", [] { return sectioned_with(Cmd<NoArgs>("b").section_("core", 2)); }, nullptr},
    {"a sub-command without a section", [] { return sectioned_with(Cmd<NoArgs>("b")); },
     "quarnctl g b: no section on its group's page"},
    {"a section the group lacks", [] { return sectioned_with(Cmd<NoArgs>("b").section_("tools", 1)); },
     "quarnctl g b: section 'tools' is none of its group's"},
    {"a rank taken in the same section", [] { return sectioned_with(Cmd<NoArgs>("b").section_("core", 1)); },
     "quarnctl g b: rank 1 in section 'core' is taken"},
    {"a rank below one", [] { return sectioned_with(Cmd<NoArgs>("b").section_("more", 0)); },
     "quarnctl g b: rank 0 in section 'more' is below 1"},
    {"a section under a group without sections",
     [] { return Command("g").sub(Cmd<NoArgs>("b").section_("core", 1)).as_group(); },
     "quarnctl g b: section 'core' on a group page without sections"},
};

TEST(TreeCheck, SectionedGroupsPlaceEverySubcommand) {
  for (const auto& c : kSectionCases) {
    SCOPED_TRACE(c.what);
    auto problems = check_command_tree(root_with(c.make()));
    if (!c.expected) {
      EXPECT_TRUE(problems.empty()) << joined(problems);
    } else {
      // Compares the whole list, so a second problem raised by the same fault, or a report against
      // a or hidden, fails the case as well.
      EXPECT_EQ(problems, std::vector<std::string>{c.expected});
    }
  }
}

// The accepted counterpart of the faults above: a required argument may fill plain text, a
// delimiter makes an option fit a list, and 0..255 is as much as small holds. The conflict of
// title names repo, which is declared on the root and not on x, so global ids count as known.
TEST(TreeCheck, SoundDeclarationsPass) {
  Command c = Cmd<Rec>("x")
                  .arg(&Rec::name, Arg::positional("name").required_())
                  .arg(&Rec::title, opt("title").conflicts({"repo"}))
                  .arg(&Rec::yes, Arg::flag("yes").short_('y'))
                  .arg(&Rec::labels, opt("labels").delimiter(','))
                  .arg(&Rec::small, opt("small").range(ValueType::U8, 0, 255).default_("0"))
                  .arg(&Rec::reason, opt("reason").possible({"completed", "not-planned"}));
  auto problems = check_command_tree(root_with(std::move(c)));
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

}  // namespace
}  // namespace quarn::cli
