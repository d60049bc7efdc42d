// Every command's arguments and its record agree, over the whole tree; and
// the check does catch each kind of mismatch.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/command_check.h"
#include "cli/root.h"
#include "cli/value_enums.h"

namespace quarn::cli {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(TreeCheck, EveryArgumentOfTheWholeTreeFitsItsMember) {
  auto problems = check_command_tree(build_root_command());
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

struct Rec {
  std::string name;
  std::optional<std::string> title;
  bool yes = false;
  std::vector<std::string> labels;
  std::uint8_t small = 0;
  std::optional<CloseReason> reason;
};

Command root_with(Command c) {
  Command root("quarnctl");
  root.add_arg(Arg::option("repo").long_("repo").global_());
  root.add_sub(std::move(c));
  return root;
}

Arg opt(std::string id) { return Arg::option(id).long_(id); }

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
       return Command(Cmd<Rec>("x")
                          .arg(&Rec::title, opt("title"))
                          .arg(&Rec::yes, Arg::flag("yes").long_("yes"))
                          .sub(Cmd<NoArgs>("y")));
     },
     nullptr},
    {"declared argument no member takes",
     [] {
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
       return Command(Cmd<Rec>("x").arg(&Rec::reason, opt("reason").possible({"completed", "not_planned"})));
     },
     "quarnctl x: 'reason' offers 'not_planned', which its enumeration lacks"},
    {"conflict with an unknown id",
     [] { return Command(Cmd<Rec>("x").arg(&Rec::title, opt("title").conflicts({"titel"}))); },
     "quarnctl x: 'title' refers to 'titel', which names no argument"},
    {"leaf without a record", [] { return Command("x"); }, "quarnctl x: a command without an argument record"},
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
    bool found = false;
    for (const auto& p : problems) found = found || p == c.expected;
    EXPECT_TRUE(found) << joined(problems);
  }
}

TEST(TreeCheck, SoundDeclarationsPass) {
  Command c = Cmd<Rec>("x")
                  .arg(&Rec::name, Arg::positional("name").required_())
                  .arg(&Rec::title, opt("title").conflicts({"repo"}))
                  .arg(&Rec::yes, Arg::flag("yes").short_('y'))
                  .arg(&Rec::labels, opt("labels").delimiter(','))
                  .arg(&Rec::small, opt("small").range(ValueType::U8, 0, 255).default_("5"))
                  .arg(&Rec::reason, opt("reason").possible({"completed", "not-planned"}));
  auto problems = check_command_tree(root_with(std::move(c)));
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

}  // namespace
}  // namespace quarn::cli
