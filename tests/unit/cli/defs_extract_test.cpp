// Dispatch and extraction through the declarations: a parsed line reaches
// the run function of its command at any depth with its record filled, and
// a command without one ends plainly.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/dispatch.h"
#include "cli/root.h"
#include "cli/tree/parser.h"
#include "core/context.h"
#include "util/error.h"
#include "util/io.h"

namespace quarn::cli {
namespace {

// Declares a small command tree, parses command lines against it and checks the record that the
// chosen command receives. `run_line` joins parsing and dispatch and turns a fault into text,
// while `run_edit` copies its record into the global `seen`. Tests that read `seen` reset it
// first, so a record left by an earlier run cannot pass for a new one. The later tests skip the
// parser and pass hand-made `Matches` to `dispatch`, `take` and `extract_cli`.
struct EditRec {
  std::string number;
  std::optional<std::string> title;
  // The optional keeps "not given" apart from "given with no values", which a plain vector such as
  // `labels` cannot express.
  std::optional<std::vector<std::string>> topics;  // absent unless given
  std::vector<std::string> labels;
  std::int64_t limit = 0;
  bool yes = false;
  bool private_ = false;
};

std::optional<EditRec> seen;
std::vector<std::string> seen_path;

void run_edit(Context&, const EditRec& r) { seen = r; }

Command sample_root() {
  Command root("quarnctl");
  root.add_arg(Arg::option("repo").long_("repo").global_());
  root.add_arg(Arg::flag("json").long_("json").global_());
  root.allow_external_subcommands = true;
  // Each `arg` ties a member of the record to the declaration that fills it. `topics` takes zero
  // or one value, so a bare --topics is legal, and the default of `limit` is written as text but
  // arrives as the number 30.
  Command edit =
      Cmd<EditRec>("edit", run_edit)
          .arg(&EditRec::number, Arg::positional("number").required_())
          .arg(&EditRec::title, Arg::option("title").long_("title"))
          .arg(&EditRec::topics, Arg::option("topics").long_("topics").delimiter(',').num_values(0, 1))
          .arg(&EditRec::labels, Arg::option("labels").long_("label").multiple_())
          .arg(&EditRec::limit, Arg::option("limit").long_("limit").range(ValueType::U32, 0, 100).default_("30"))
          .arg(&EditRec::yes, Arg::flag("yes").short_('y'))
          .arg(&EditRec::private_, Arg::flag("private").long_("private"));
  Command inner = group_command("inner", "nested").sub(std::move(edit)).sub(Cmd<NoArgs>("todo"));
  root.add_sub(group_command("outer", "group").sub(std::move(inner)));
  return root;
}

// Parses and dispatches; returns the error text, if any.
std::optional<std::string> run_line(const Command& root, std::vector<std::string> words) {
  // The parser expects the program name as the first word, so callers can leave it out.
  words.insert(words.begin(), "quarnctl");
  auto outcome = parse(root, words);
  // The prefix keeps a line the parser refused distinct from an error raised while dispatching.
  if (!outcome.ok()) return "parse: " + outcome.text;
  // The context is given pointers to these streams, so they are declared before it and outlive it.
  util::StringOutput out, err;
  util::StringInput in;
  core::Context ctx(core::ContextOptions{}, util::Streams{&out, &err, &in});
  try {
    dispatch(ctx, root, outcome.matches);
  } catch (const Error& e) {
    return e.chain();
  }
  return std::nullopt;
}

TEST(Dispatch, NestedCommandGetsItsRecordFilled) {
  Command root = sample_root();
  seen.reset();
  // Repeated --label options add up to a list, while the single --topics value is split at its
  // comma.
  EXPECT_EQ(run_line(root, {"outer", "inner", "edit", "7", "--title", "T", "--label", "a", "--label", "b", "-y",
                            "--private", "--topics", "x,y"}),
            std::nullopt);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->number, "7");
  EXPECT_EQ(seen->title, "T");
  EXPECT_EQ(seen->labels, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(seen->topics, (std::vector<std::string>{"x", "y"}));
  // --limit was not on the line, so this is the declared default.
  EXPECT_EQ(seen->limit, 30);
  EXPECT_TRUE(seen->yes);
  EXPECT_TRUE(seen->private_);
}

TEST(Dispatch, OptionalListIsAbsentUnlessGivenAndEmptyWhenGivenEmpty) {
  Command root = sample_root();
  seen.reset();
  ASSERT_EQ(run_line(root, {"outer", "inner", "edit", "1"}), std::nullopt);
  EXPECT_FALSE(seen->topics);
  EXPECT_FALSE(seen->title);
  EXPECT_FALSE(seen->yes);
  seen.reset();
  // The same option without a value: the list is now present but empty, where the run above left
  // it absent.
  ASSERT_EQ(run_line(root, {"outer", "inner", "edit", "1", "--topics"}), std::nullopt);
  ASSERT_TRUE(seen->topics);
  EXPECT_TRUE(seen->topics->empty());
}

TEST(Dispatch, CommandWithoutRunFunctionNamesItsWords) {
  Command root = sample_root();
  // The message spells out the full path from the root, not just the last word.
  EXPECT_EQ(run_line(root, {"outer", "inner", "todo"}), "该命令尚未实现：quarnctl outer inner todo");
}

TEST(Dispatch, MissingSubcommandIsAUsageError) {
  Command root = sample_root();
  // Empty matches name no subcommand, so `dispatch` has to report that itself, without the
  // parser's help.
  Matches m;
  util::StringOutput out, err;
  util::StringInput in;
  core::Context ctx(core::ContextOptions{}, util::Streams{&out, &err, &in});
  try {
    dispatch(ctx, root, m);
    FAIL();
  } catch (const ExtractError& e) {
    EXPECT_EQ(e.kind, ExtractErrorKind::MissingSubcommand);
    EXPECT_STREQ(e.what(), "a subcommand is required but one was not provided");
  }
}

TEST(Extract, MissingRequiredValueNamesTheId) {
  Matches m;
  std::string out;
  try {
    // A plain string has no way to be absent, so a missing entry throws; an optional member such
    // as `title` just stays empty.
    take(m, "name", out);
    FAIL();
  } catch (const ExtractError& e) {
    EXPECT_EQ(e.kind, ExtractErrorKind::MissingRequiredArgument);
    EXPECT_STREQ(e.what(), "the following required argument was not provided: name");
  }
}

TEST(Extract, GlobalOptions) {
  Matches m;
  // Values are stored as text, even for a flag, whose "true" becomes a bool below. No entry is
  // made for the domain, so it stays absent.
  m.args["repo"].values = {"g/r"};
  m.args["json"].values = {"true"};
  m.args["jq"].values = {".name"};
  Cli cli = extract_cli(m);
  EXPECT_EQ(cli.repo, "g/r");
  EXPECT_FALSE(cli.domain);
  EXPECT_TRUE(cli.json);
  EXPECT_EQ(cli.jq, ".name");
}

}  // namespace
}  // namespace quarn::cli
