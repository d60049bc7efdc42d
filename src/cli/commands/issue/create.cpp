// quarnctl issue create
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/issues.h"
#include "cli/commands/issue/attachment.h"
#include "cli/commands/issue/common.h"
#include "cli/commands/shared/issue_output.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/git.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

// title and body are optional so that run can tell an argument left out, which is filled from the
// last commit, from one given as empty text. priority has an empty default instead and is always
// sent.
struct CreateArgs {
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::string priority;
  std::vector<std::string> labels;
  std::vector<std::string> assignees;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  bool invisible = false;
  std::vector<std::string> attach;
};

void run(Context& ctx, const CreateArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  std::string title, body;
  // Git is consulted only when one of the two is missing, so with both given the command does not
  // need a commit.
  if (a.title && a.body) {
    title = *a.title;
    body = *a.body;
  } else {
    const core::CommitMessage msg = ctx.git().last_commit_message();
    // Each part falls back on its own: a typed title can go with the commit's body, and a typed
    // body with the commit's title.
    title = a.title ? *a.title : msg.title;
    if (a.body) {
      body = *a.body;
    } else {
      // Drops the blank lines that separate a commit's title from its body, with either line
      // ending: `\r\n\nText` becomes `Text`. Spaces at the start of the first real line are kept.
      // The view points into msg, so it is copied before msg goes out of scope.
      std::string_view rest = msg.body;
      while (rest.starts_with('\n') || rest.starts_with("\r\n")) rest.remove_prefix(rest.starts_with('\n') ? 1 : 2);
      body = std::string(rest);
    }
  }
  // Catches an explicitly empty title as well as an empty commit title, and does so before any
  // attachment is uploaded.
  if (title.empty()) throw Error("Issue 标题不能为空：请传 `-t TITLE` 或确保当前 Git 仓库有可用的 commit");

  if (!a.attach.empty()) {
    // Checked before the files are looked at; 16 pass and 17 are refused. This limit also caps the
    // number of simultaneous uploads below.
    if (a.attach.size() > kMaxCreateAttachments)
      throw Error(fmt::format(
          "一次最多上传 {} 个附件，当前 {} 个，请拆批；或先创建 issue 再用 `issue comment add --attach` 追加",
          kMaxCreateAttachments, a.attach.size()));
    const auto prepared = prepare_issue_attachments(a.attach);
    std::vector<PreparedAttachment> images, files;
    // Splits the files by kind while keeping their relative order. The request and
    // pair_asset_group must both use these same two lists, because grants are matched to files by
    // position.
    for (const auto& p : prepared) (p.is_image ? images : files).push_back(p);
    ctx.err().print(fmt::format("⬆ 申请 {} 个附件上传 URL (image={}, file={}) ...\n", prepared.size(), images.size(),
                                files.size()));
    api::AssetGroupBody req;
    for (const auto& i : images) {
      // The list is created with its first item, so a kind without files stays absent from the
      // request instead of being sent as an empty list.
      if (!req.image_assets) req.image_assets.emplace();
      req.image_assets->push_back(upload_url_body_for(i));
    }
    for (const auto& f : files) {
      if (!req.file_assets) req.file_assets.emplace();
      req.file_assets->push_back(upload_url_body_for(f));
    }
    const auto group = api::create_issue_asset_group(c, repo, req);
    const auto pairs = pair_asset_group(group, images, files);
    // Every upload may run at once, which the attachment limit keeps to 16 at most.
    const auto links = upload_all(ctx, c.raw_client, pairs, pairs.empty() ? 1 : pairs.size());
    // Links follow pair order, not the typed order: `a.pdf,b.png` puts the link of `b.png` first.
    // The issue is created only after this, so a failed upload leaves no issue behind.
    body = shared::append_text_block(body, fmt::format("{}", fmt::join(links, "\n")));
  }

  // The body is moved because it is not needed again, while the title is copied since the success
  // message prints it.
  api::CreateIssueBody req{.assignees = a.assignees,
                           .body = std::move(body),
                           .end_date = a.end_date,
                           .labels = a.labels,
                           .priority = a.priority,
                           .start_date = a.start_date,
                           .title = title};
  if (a.invisible) req.invisible = true;
  const auto created = api::create_issue(c, repo, req);
  const std::string number = created.number.value_or("");
  ctx.err().print(fmt::format("✓ 已创建 Issue #{}: {}\n", number, title));
  ctx.out().print(fmt::format("{}{}/-/issues/{}\n", c.web_url, repo, number));
}

}  // namespace

// No argument is required, because title and body can come from the last commit. The dates are
// plain text here and run passes them on without checking their format.
Command create_command() {
  return Cmd<CreateArgs>("create", run)
      .section_("core", 3)
      .about_("创建 Issue")
      .arg(&CreateArgs::title, opt("title", "TITLE", "Issue 标题（默认取最近 commit message 首行）").short_('t'))
      .arg(&CreateArgs::body,
           opt("body", "BODY", "Issue 描述（默认取最近 commit message 首行之后的 body 部分）").short_('b'))
      .arg(&CreateArgs::priority, opt("priority", "PRIORITY", "优先级").short_('p').default_(""))
      .arg(&CreateArgs::labels, csv_list("labels", "LABELS", "标签（逗号分隔）").short_('l'))
      .arg(&CreateArgs::assignees, csv_list("assignees", "ASSIGNEES", "处理人（逗号分隔）").short_('a'))
      .arg(&CreateArgs::start_date, opt("start-date", "START_DATE", "开始日期（格式：YYYY-MM-DD）"))
      .arg(&CreateArgs::end_date, opt("end-date", "END_DATE", "结束日期（格式：YYYY-MM-DD）"))
      .arg(&CreateArgs::invisible, flag("invisible", "创建私密 Issue"))
      .arg(&CreateArgs::attach,
           csv_list("attach", "FILE",
                    "附件文件路径（多个以逗号分隔或重复传）。上传成功后以 markdown 链接追加在 body 末尾。 图片渲染为 "
                    "`![name](link)`，其它文件渲染为 `[name](link)`。一次最多 16 个附件。")
               .hint_(ValueHint::FilePath));
}

}  // namespace quarn::cli::issue
