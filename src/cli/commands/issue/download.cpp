// quarnctl issue download
#include <optional>
#include <string>

#include <filesystem>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "api/ops/issues.h"
#include "cli/commands/issue/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/concurrent.h"
#include "util/staged_file.h"
#include "util/text.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

// Saves issues as Markdown files under `.issues`, one file per issue number. The run first builds
// a list of selected issues, either from the open and closed lists or from the one number given.
// It then walks that list, fetches each issue's detail and comments together, renders both to text
// and replaces the file in one staged write. Progress goes to the error stream.
struct DownloadArgs {
  bool all = false;
  std::optional<std::string> number;
};

// Absent text and text that `parse_issue_number` rejects both come back as 0 instead of an
// exception. This suits numbers sent by the server; the number typed by the user is parsed
// directly, so that a bad one is reported.
std::int64_t number_or_zero(const std::optional<std::string>& text) {
  if (!text) return 0;
  try {
    return parse_issue_number(*text);
  } catch (const Error&) {
    return 0;
  }
}

std::string markdown(const std::string& title, const api::IssueDetail& detail,
                     const std::vector<api::IssueComment>& comments) {
  std::string out = fmt::format("# {}\n\n{}\n\n", title, detail.body.value_or(""));
  // Without comments the "Comments" heading is left out too.
  if (comments.empty()) return out;
  out += "## Comments\n\n";
  for (const auto& cm : comments) {
    // Nickname and username fall back separately, so an author with only a username shows as
    // "Unknown (name)".
    const std::string nick = cm.author && cm.author->nickname ? *cm.author->nickname : std::string("Unknown");
    const std::string user = cm.author && cm.author->username ? *cm.author->username : std::string("unknown");
    out += fmt::format("### Comment by {} ({})\n\n", nick, user);
    out += fmt::format("**Created:** {}  \n", cm.created_at.value_or(""));
    // Two absent times compare equal, so this line appears only when the values differ.
    if (cm.updated_at != cm.created_at) out += fmt::format("**Updated:** {}  \n", cm.updated_at.value_or(""));
    out += fmt::format("\n{}\n\n", cm.body.value_or(""));
  }
  return out;
}

struct Selected {
  std::optional<std::string> number;
  std::optional<std::string> title;
};

void run(Context& ctx, const DownloadArgs& a) {
  // When both are given, `--all` wins and the number is not read.
  if (!a.all && !a.number) throw Error("请指定 Issue 编号 (--number) 或使用 --all 下载全部");
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  std::vector<Selected> selected;
  if (a.all) {
    auto lists = util::map_concurrent(std::vector<std::string>{"open", "closed"}, 2, [&](const std::string& state) {
      return api::list_issues(c, repo, api::ListIssuesQuery{.state = state});
    });
    // A failed list call ends the command, unlike a failed single issue below; both results are
    // checked before either is used.
    for (auto& l : lists)
      if (!l) std::rethrow_exception(l.error());
    for (auto& l : lists)
      for (const auto& is : *l) {
        if (!is.number) continue;
        try {
          const auto d = api::get_issue(c, repo, number_or_zero(is.number));
          selected.push_back({d.number, d.title});
        } catch (const Error&) {
          // An issue that cannot be fetched is left out of the batch.
        }
      }
  } else {
    const auto d = api::get_issue(c, repo, parse_issue_number(*a.number));
    selected.push_back({d.number, d.title});
  }
  const std::filesystem::path dir = ".issues";
  std::error_code ec;
  // The `error_code` overload does not throw, and a folder that already exists is no error.
  std::filesystem::create_directories(dir, ec);
  if (ec) throw Error(fmt::format("无法创建目录 {}", dir.string()), {ec.message()});
  util::LeftoverSweep sweep;  // the folder is read once, not once per issue
  for (const auto& s : selected) {
    const std::int64_t n = number_or_zero(s.number);
    std::optional<api::IssueDetail> detail;
    std::optional<std::vector<api::IssueComment>> comments;
    // Each job fills a different optional, so the two threads need no lock.
    auto got = util::map_concurrent(std::vector<int>{0, 1}, 2, [&](int job) {
      if (job == 0) detail = api::get_issue(c, repo, n);
      else comments = api::list_issue_comments(c, repo, n, api::ListIssueCommentsQuery{});
    });
    // This has to come before the optionals are dereferenced, since a failed job leaves its own
    // one empty.
    for (auto& g : got)
      if (!g) std::rethrow_exception(g.error());
    // Both answers are in before the file is touched: a failed request leaves
    // the previous download as it was.
    util::write_file_staged(dir / fmt::format("{}.md", n), markdown(s.title.value_or("Untitled"), *detail, *comments),
                            {.at_link = util::AtLink::Replace, .durable = true, .sweep = &sweep});
    const std::string title = s.title.value_or("");
    ctx.err().print(fmt::format("已下载 Issue #{}: {}\n", s.number.value_or(""), util::trim_unicode_space(title)));
  }
  // Reached only when no write or request threw, so the count covers the whole selection.
  ctx.err().print(fmt::format("下载完成，共下载了 {} 个 Issue\n", selected.size()));
}

}  // namespace

Command download_command() {
  return Cmd<DownloadArgs>("download", run)
      .section_("tool", 2)
      .about_("下载 Issue 为 Markdown 文件")
      .arg(&DownloadArgs::all, flag("all", "下载所有 Issue"))
      .arg(&DownloadArgs::number, pos("number", "NUMBER", "指定下载的 Issue 编号"));
}

}  // namespace quarn::cli::issue
