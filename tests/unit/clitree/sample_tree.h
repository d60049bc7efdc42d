/*
 * Builds the command tree that the help and parser tests share, as a fresh value on each call. The
 * root carries the global options and version texts, and each subcommand adds a few traits that a
 * test depends on, such as aliases, ranges, conflicts, environment variables or argument groups.
 * Names, help texts and the order of the subcommands appear literally in expected messages and
 * column widths, so an edit here usually needs a matching edit in the tests.
 */
#pragma once
// A small command tree holding every argument kind the real definitions use.
#include "cli/tree/model.h"

namespace quarn::cli::testing {

// Inline because more than one test source includes this header.
inline Command sample_tree() {
  Command root("quarnctl");
  root.about = "sample root";
  root.version = "1.2.0 (abc1234 2026-01-01)";
  root.long_version = "1.2.0 (abc1234 2026-01-01)\ntarget: test";
  // Marked global, so it is accepted at the root and after a subcommand alike.
  root.add_arg(Arg::option("domain").long_("domain").value_name_("DOMAIN").help_("domain help").global_());
  root.add_arg(Arg::option("repo").long_("repo").value_name_("REPO").help_("repo help").global_());
  root.add_arg(Arg::flag("json").long_("json").help_("json help").global_());
  root.add_arg(Arg::option("jq").long_("jq").value_name_("expr").help_("jq help").global_());
  // Works together with the next setting: no words at all answers with the help, while options
  // without a subcommand give a MissingSubcommand error.
  root.subcommand_required = true;
  root.arg_required_else_help = true;
  // Applies to the root. An unknown word there is kept as an external command, but the same
  // mistake under issue is an error.
  root.allow_external_subcommands = true;

  // A group called without a subcommand answers with its own help.
  Command issue = Command("issue").about_("manage issues").as_group();
  // Covers value handling: a default checked against a fixed set, an inclusive range from 1 to
  // 100, a list split at commas, a counter without a long name, and a limit whose bounds come from
  // U8 and are therefore 0 to 255. The option since has one hidden and one listed alias.
  issue.add_sub(Command("list")
                    .about_("list issues")
                    .alias("ls")
                    .arg(Arg::option("state")
                             .short_('s')
                             .long_("state")
                             .possible({"open", "closed"})
                             .default_("open")
                             .help_("state filter"))
                    .arg(Arg::option("page")
                             .long_("page")
                             .value_name_("N")
                             .range(ValueType::I64, 1, 100)
                             .default_("1")
                             .help_("page"))
                    .arg(Arg::option("labels").short_('l').long_("labels").multiple_().delimiter(',').help_("labels"))
                    .arg(Arg::flag("web").short_('w').long_("web").help_("open in browser"))
                    .arg(Arg::count("verbose").short_('v').help_("more output"))
                    .arg(Arg::option("limit")
                             .short_('L')
                             .long_("limit")
                             .range(ValueType::U8, std::nullopt, std::nullopt)
                             .help_("limit"))
                    .arg(Arg::option("since").long_("since").hidden_alias("after").alias("from").help_("since")));
  // Covers relations between arguments. Title is required, body excludes body_file, and skip
  // demands token, which may also come from its environment variable. Client has both a default
  // and a variable, so the tests can check which one wins.
  issue.add_sub(
      Command("create")
          .about_("create an issue")
          .arg(Arg::option("title").short_('t').long_("title").required_().help_("title"))
          .arg(Arg::option("body").short_('b').long_("body").conflicts({"body_file"}).help_("body"))
          .arg(Arg::option("body_file")
                   .long_("body-file")
                   .type_(ValueType::Path)
                   .hint_(ValueHint::FilePath)
                   .help_("body file"))
          .arg(Arg::option("draft").long_("draft").type_(ValueType::Bool).help_("draft"))
          .arg(Arg::option("token").long_("token").env_("QUARN_TEST_TREE_TOKEN").help_("token"))
          .arg(Arg::flag("skip").long_("skip").requires_({"token"}).help_("skip"))
          .arg(Arg::option("client").long_("client").default_("cid").env_("QUARN_TEST_TREE_CLIENT").help_("client"))
          .arg(Arg::flag("notify").long_("notify").env_("QUARN_TEST_TREE_NOTIFY").help_("notify")));
  issue.add_sub(Command("secret").about_("hidden one").hidden_());
  // Moved into the root, so subcommands of issue have to be added before this line.
  root.add_sub(std::move(issue));

  // Reuses the id of the global json flag. Given after doctor, the flag is stored at this level
  // and the root's stays false.
  root.add_sub(Command("doctor").about_("checks").arg(Arg::flag("json").long_("json").help_("own json")));
  // The positional shares its id with the global repo option, which makes "--repo" unknown to view
  // and keeps the word out of the root's matches.
  root.add_sub(Command("repo")
                   .about_("repositories")
                   .as_group()
                   .sub(Command("view")
                            .about_("view repo")
                            .arg(Arg::positional("repo").value_name_("REPO").help_("which repo"))));
  // Not a group, so download is valid with or without a subcommand, and its options must come
  // before the subcommand name.
  root.add_sub(
      Command("download")
          .about_("download files")
          .arg(Arg::option("files").long_("files").multiple_().delimiter(',').help_("files"))
          .arg(Arg::option("concurrency")
                   .short_('c')
                   .long_("concurrency")
                   .range(ValueType::USize, 0, SIZE_MAX)
                   .default_("4"))
          .sub(Command("archive").about_("archive").arg(Arg::positional("git_ref").value_name_("REF").default_("HEAD")))
          .sub(Command("lfs-link").about_("lfs").arg(Arg::positional("oid").required_())));
  // The positional args takes the remaining words, including ones that look like options, once its
  // first word has arrived.
  root.add_sub(Command("ext")
                   .about_("extensions")
                   .alias("extension")
                   .hidden_alias("extensions")
                   .as_group()
                   .sub(Command("exec")
                            .about_("run one")
                            .arg(Arg::positional("name").required_())
                            .arg(Arg::positional("args").trailing_().help_("passed on"))));
  // The name is optional so that "--all" can stand alone; giving both is a conflict.
  root.add_sub(
      Command("alias").about_("aliases").as_group().sub(Command("delete")
                                                            .about_("delete alias")
                                                            .arg(Arg::positional("name"))
                                                            .arg(Arg::flag("all").long_("all").conflicts({"name"}))));
  // The group which needs exactly one of a and b: neither gives MissingRequired, both give
  // Conflict. Solo and tag refer to the group extra by name instead of listing c and d. Num allows
  // negative numbers, so "--num -5" is read as a value.
  root.add_sub(Command("group").about_("groups").as_group().sub(
      Command("set")
          .about_("set one")
          .arg(Arg::option("a").long_("a"))
          .arg(Arg::option("b").long_("b"))
          .arg(Arg::option("num")
                   .long_("num")
                   .range(ValueType::I32, std::nullopt, std::nullopt)
                   .allow_negative_numbers_())
          .arg(Arg::option("month").long_("month").check_([](const std::string& v) -> std::optional<std::string> {
            // An empty optional means the value is accepted. The length is tested first, which
            // keeps v[4] in range: "2020" has four characters and is refused before the index is
            // used, while "2024-05" passes.
            if (v.size() == 7 && v[4] == '-') return std::nullopt;
            // The parser places this text after the colon of its "invalid value" message.
            return std::string("expected YYYY-MM");
          }))
          .arg(Arg::option("c").long_("c"))
          .arg(Arg::option("d").long_("d"))
          .arg(Arg::flag("solo").long_("solo").conflicts({"extra"}))
          .arg(Arg::flag("tag").long_("tag").requires_({"extra"}))
          .group(ArgGroup{"which", {"a", "b"}, true, false})
          .group(ArgGroup{"extra", {"c", "d"}, false, true})));
  // The usage line is fixed text and does not follow the arguments, so a change to the shell
  // option has to be repeated there. Values are matched with case, so "Bash" is refused.
  root.add_sub(Command("completion")
                   .about_("completion scripts")
                   .usage_("quarnctl completion -s <shell>")
                   .arg(Arg::option("shell")
                            .short_('s')
                            .long_("shell")
                            .value_name_("string")
                            .possible({"bash", "zsh", "fish", "powershell", "elvish"})
                            .hide_possible_values_()));
  return root;
}

}  // namespace quarn::cli::testing
