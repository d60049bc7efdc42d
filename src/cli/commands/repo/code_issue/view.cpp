// quarnctl repo code-issue view
#include <cstdint>

#include <string>

#include <fmt/format.h>

#include "api/ops/repo_members.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::code_issue {
namespace {

using namespace defs;

// Shows one scan finding by its numeric ID. run fetches the record and prints it as JSON, or
// builds a block of labelled lines followed by the longer texts in sections of their own.
struct ViewArgs {
  std::int64_t id = 0;
};

void run(Context& ctx, const ViewArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  auto d = api::get_code_issue(client, repo, a.id);
  // JSON output is the whole reply and ends the command before any text is laid out.
  if (ctx.json()) {
    core::print_json(ctx, d);
    return;
  }
  std::string o = label_line(ctx.out(), 16, "ID", text_or(d.id));
  o += label_line(ctx.out(), 16, "Risk Level", text_or(d.risk_level));
  o += label_line(ctx.out(), 16, "Rule", text_or(d.rule));
  o += label_line(ctx.out(), 16, "Rule Title", text_or(d.rule_title));
  o += label_line(ctx.out(), 16, "State", text_or(d.state));
  o += label_line(ctx.out(), 16, "Tool", text_or(d.tool));
  // A missing line number is shown as 0, as in the list command, so src/a.cpp without one reads
  // "src/a.cpp:0".
  o += label_line(ctx.out(), 16, "Location", fmt::format("{}:{}", text_or(d.file_path), d.line_no.value_or(0)));
  o += label_line(ctx.out(), 16, "Revision", text_or(d.revision));
  o += label_line(ctx.out(), 16, "Occur Version", text_or(d.occur_version));
  o += label_line(ctx.out(), 16, "Author", fmt::format("{} <{}>", text_or(d.author_name), text_or(d.author_email)));
  o += label_line(ctx.out(), 16, "Created", text_or(d.created_at));
  // An empty text still gets its section.
  if (d.description) o += fmt::format("\n## Description\n{}\n", *d.description);
  // As with the description, presence decides and not length: an absent text has no heading, an
  // empty one has a heading with nothing beneath.
  if (d.introduce) o += fmt::format("\n## Introduce\n{}\n", *d.introduce);
  if (d.extra_msg) o += fmt::format("\n## Extra\n{}\n", *d.extra_msg);
  ctx.out().print(o);
}

}  // namespace

// The ID may be any signed 64-bit integer. Allowing negative numbers lets an argument such as -5
// be read as the ID instead of as an option.
Command view_command() {
  return Cmd<ViewArgs>("view", run)
      .about_("查看扫描问题详情")
      .after_help_(
          fields({"author_email", "author_name", "created_at", "description", "display_name",  "extra_msg", "file_path",
                  "id",           "ignored_at",  "introduce",  "line_no",     "occur_version", "reopen_at", "repo_id",
                  "revision",     "risk_level",  "rule",       "rule_title",  "state",         "tool"}))
      .arg(&ViewArgs::id, pos("id", "ID", "问题 record ID（数字）")
                              .required_()
                              .range(ValueType::I64, INT64_MIN, INT64_MAX)
                              .allow_negative_numbers_());
}

}  // namespace quarn::cli::repo::code_issue
