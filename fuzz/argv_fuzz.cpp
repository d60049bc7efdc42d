// Argument vectors (the input split at NUL bytes) through the parser and the
// extraction of typed records, against a tree with every argument kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/tree/extract.h"
#include "cli/tree/help.h"
#include "cli/tree/parser.h"

using namespace quarn::cli;

namespace {

// Turns fuzzer bytes into an argument vector, parses it against one fixed command tree and copies
// what the parser kept into plain structs. The tree and the structs are tied by argument ids and
// value types: each `take` names an id declared here and fills a field of a matching type, so a
// change to one needs the same change in the other. A rejected parse must carry a text, or the
// target traps. After an accepted one, extraction errors are formatted and the help of the reached
// command is rendered, so those paths run on fuzzed input too.
Command build_tree() {
  Command root("quarnctl");
  root.about = "root";
  root.version = "1.0.0";
  root.long_version = "1.0.0\nlong";
  root.add_arg(Arg::option("domain").long_("domain").global_());
  root.add_arg(Arg::option("repo").long_("repo").global_());
  root.add_arg(Arg::flag("json").long_("json").global_());
  root.add_arg(Arg::option("jq").long_("jq").value_name_("expr").global_());
  root.subcommand_required = true;
  root.arg_required_else_help = true;
  root.allow_external_subcommands = true;
  root.add_sub(
      Command("issue")
          .about_("issues")
          .as_group()
          .sub(
              Command("list")
                  .alias("ls")
                  .hidden_alias("l")
                  .arg(Arg::option("state").short_('s').long_("state").possible({"open", "closed"}).default_("open"))
                  .arg(Arg::option("page").short_('p').long_("page").range(ValueType::I64, 1, 100).default_("1"))
                  .arg(Arg::option("labels").short_('l').long_("labels").multiple_().delimiter(','))
                  .arg(Arg::flag("web").short_('w').long_("web"))
                  .arg(Arg::count("verbose").short_('v'))
                  .arg(Arg::option("limit").short_('L').long_("limit").range(ValueType::U8, std::nullopt, std::nullopt))
                  .arg(Arg::option("big").long_("big").range(ValueType::U64, std::nullopt, std::nullopt))
                  .arg(Arg::option("n32").long_("n32").range(ValueType::I32, -5, 5).allow_negative_numbers_())
                  .arg(Arg::option("size").long_("size").range(ValueType::USize, 0, SIZE_MAX))
                  .arg(Arg::option("u16").long_("u16").range(ValueType::U16, std::nullopt, std::nullopt))
                  .arg(Arg::option("u32").long_("u32").range(ValueType::U32, 0, 1000))
                  .arg(Arg::option("since").long_("since").alias("from").hidden_alias("after").require_equals_())
                  .arg(Arg::option("opt").long_("opt").num_values(0, 1).default_missing("dm"))
                  .arg(Arg::option("pair").long_("pair").num_values(1, 2))
                  .arg(Arg::option("draft").long_("draft").type_(ValueType::Bool))
                  .arg(Arg::option("file").long_("file").type_(ValueType::Path).hint_(ValueHint::FilePath))
                  .arg(Arg::option("env").long_("env").env_("QUARN_FUZZ_ENV_UNSET"))
                  .arg(Arg::option("month").long_("month").check_(
                      [](const std::string& v) -> std::optional<std::string> {
                        // An empty optional accepts the value and a string rejects it with that
                        // message. Only the length counts here: "2024-01" passes, and so does
                        // "abcdefg".
                        if (v.size() == 7) return std::nullopt;
                        return std::string("bad month");
                      }))
                  .arg(Arg::flag("hid").long_("hid").hidden_())
                  .arg(Arg::option("x").short_('x').hidden_short_alias('X').short_alias('Y')))
          .sub(Command("create")
                   .arg(Arg::option("title").short_('t').long_("title").required_())
                   .arg(Arg::option("body").long_("body").conflicts({"body_file"}))
                   .arg(Arg::option("body_file").long_("body-file"))
                   .arg(Arg::option("token").long_("token"))
                   .arg(Arg::flag("skip").long_("skip").requires_({"token"}))
                   .arg(Arg::positional("rest").multiple_().allow_hyphen_values_())));
  // Declares a `json` flag of its own although the root has a global one with the same id and
  // spelling, so the two meet in one parse.
  root.add_sub(Command("doctor").arg(Arg::flag("json").long_("json")));
  // The positional shares the id `repo` with the root's global option, and the command has that
  // name as well.
  root.add_sub(Command("repo").as_group().sub(Command("view").arg(Arg::positional("repo"))));
  // Unlike the groups, this command takes options itself and also has subcommands, so a word after
  // it may belong to either.
  root.add_sub(Command("download")
                   .arg(Arg::option("files").long_("files").multiple_().delimiter(','))
                   .sub(Command("archive").arg(Arg::positional("git_ref").default_("HEAD")))
                   .sub(Command("lfs-link").arg(Arg::positional("oid").required_())));
  root.add_sub(
      Command("ext")
          .alias("extension")
          .as_group()
          .sub(Command("exec").arg(Arg::positional("name").required_()).arg(Arg::positional("args").trailing_()))
          .sub(Command("hidden").hidden_()));
  // `sha` is required unless `batch` is given and conflicts with it, so a valid call has exactly
  // one of the two.
  root.add_sub(
      Command("group").as_group().sub(Command("set")
                                          .arg(Arg::option("a").long_("a"))
                                          .arg(Arg::option("b").long_("b"))
                                          .arg(Arg::positional("sha").conflicts({"batch"}).required_unless({"batch"}))
                                          .arg(Arg::option("batch").long_("batch").multiple_().delimiter(','))
                                          .group(ArgGroup{"which", {"a", "b"}, true, false})));
  // The only command here with a usage line and help template of its own, which takes the help
  // renderer through its template handling.
  root.add_sub(Command("completion")
                   .usage_("quarnctl completion -s <shell>")
                   .template_("{about-with-newline}{usage}{options}{after-help}")
                   .arg(Arg::option("shell").short_('s').possible({"bash", "zsh"})));
  return root;
}

// Options with a default, such as `state` and `page`, have plain fields. Those that may be absent
// are optional, and those that can hold several values are vectors. Some declared options, such as
// `since` and `month`, are parsed but have no field here.
struct ListArgs {
  std::string state;
  int64_t page = 0;
  std::vector<std::string> labels;
  bool web = false;
  // The integer widths follow the declared value types, here U8, so the parser's range check and
  // the conversion to the field cover the same range, 0 to 255.
  std::optional<uint8_t> limit;
  std::optional<uint64_t> big;
  std::optional<int32_t> n32;
  std::optional<std::size_t> size;
  std::optional<uint16_t> u16;
  std::optional<uint32_t> u32;
  // Optional, so that an explicit false differs from the option not being given.
  std::optional<bool> draft;
  std::optional<std::string> opt;
  std::vector<std::string> pair;
};
// The field's type picks how each value is converted, which is why every kind of field in the
// struct is taken once.
void extract(Matches& m, ListArgs& a) {
  take(m, "state", a.state);
  take(m, "page", a.page);
  take(m, "labels", a.labels);
  take(m, "web", a.web);
  take(m, "limit", a.limit);
  take(m, "big", a.big);
  take(m, "n32", a.n32);
  take(m, "size", a.size);
  take(m, "u16", a.u16);
  take(m, "u32", a.u32);
  take(m, "draft", a.draft);
  take(m, "opt", a.opt);
  take(m, "pair", a.pair);
}
// Covers a required option and a repeated positional that accepts values starting with a hyphen;
// the other options of `create` are only parsed.
struct CreateArgs {
  std::string title;
  std::vector<std::string> rest;
};
void extract(Matches& m, CreateArgs& a) {
  take(m, "title", a.title);
  take(m, "rest", a.rest);
}
// `args` receives the trailing arguments that follow the extension's name.
struct ExecArgs {
  std::string name;
  std::vector<std::string> args;
};
void extract(Matches& m, ExecArgs& a) {
  take(m, "name", a.name);
  take(m, "args", a.args);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first call and shared by later ones; being const, it cannot carry state from one
  // input to the next.
  static const Command root = build_tree();
  std::vector<std::string> argv{"quarnctl"};
  std::string cur;
  for (size_t i = 0; i < size; ++i) {
    // Each NUL ends an argument, even an empty one: "issue", NUL, "ls" gives two arguments after
    // the program name, and two NULs in a row put an empty one between them.
    if (data[i] == 0) {
      argv.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(data[i]));
    }
  }
  // A final NUL adds no further argument, so "a" with or without one gives the same vector. Empty
  // input still gives one empty argument.
  if (!cur.empty() || size == 0) argv.push_back(cur);
  // The limit includes the program name, so at most 63 arguments come from the input; it bounds
  // the work for one input.
  if (argv.size() > 64) argv.resize(64);

  ParseOutcome out = parse(root, argv);
  if (!out.ok()) {
    // A failed parse without text would leave the user with no explanation, so it is reported as a
    // crash.
    if (out.text.empty()) __builtin_trap();
    return 0;
  }
  Matches& m = out.matches;
  try {
    // Every member type the declarations use, from whatever the parser kept.
    if (m.sub_name == "issue" && m.sub && m.sub->sub) {
      if (m.sub->sub_name == "list") {
        ListArgs a;
        extract(*m.sub->sub, a);
      } else {
        // `create` is the only other subcommand declared under `issue`.
        CreateArgs a;
        extract(*m.sub->sub, a);
      }
    }
    // The subcommand's name is not compared, so `hidden`, which declares neither `name` nor
    // `args`, reaches this extraction as well.
    if (m.sub_name == "ext" && m.sub && m.sub->sub && m.sub->external.empty()) {
      ExecArgs a;
      extract(*m.sub->sub, a);
    }
  } catch (const ExtractError& e) {
    (void)format_usage_error(root, out.path, e.message());
  }
  (void)render_help(root, out.path, size % 2 == 0);
  return 0;
}
