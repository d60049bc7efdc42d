// quarnctl badge get
#include <optional>
#include <string>

#include <filesystem>

#include <fmt/format.h>

#include "api/client/encode.h"
#include "api/client/special.h"
#include "api/records/badges.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "cli/kit/value_enums.h"
#include "util/staged_file.h"

namespace quarn::cli::badge {
namespace {

using namespace defs;

// An absent format is not the same as svg: run() then lets --jq decide.
struct GetArgs {
  std::string sha;
  std::string badge;
  std::optional<BadgeFormat> format;
  std::optional<std::string> branch;
  std::optional<std::string> output;
  bool web = false;
};

// Returns a view into the caller's text, which must outlive it.
std::string_view trim_leading(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  return s;
}

// At most `n` bytes, never ending inside a UTF-8 character.
std::string_view head_bytes(std::string_view s, std::size_t n) {
  // Past this return n is below the size, so s[n] can be read. With three-byte characters and n at
  // 200, byte 200 is the last of its character, so the loop steps back to 198.
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// Turns a reply that is no badge into an error before anything is printed or written. Leading
// space is skipped for the test only; the body itself stays as it came.
void check_body(const GetArgs& a, std::string_view body, bool json_mode) {
  std::string_view t = trim_leading(body);
  if (t.starts_with("{")) {
    // An error object may come in place of a badge in either mode, so this runs before the format
    // check. The Error thrown inside is not a JsonError and so leaves the function.
    try {
      json::Value v = json::parse(t);
      if (v.is_object())
        if (const json::Value* m = v.as_object().find("errorMessage"); m && m->is_string())
          throw Error(fmt::format("badge `{}` 在 sha `{}` 下不存在：{}", a.badge, a.sha, m->as_string()));
    } catch (const json::JsonError&) {
      // Not JSON after all: the format check below decides.
    }
  }
  // JSON mode has no such check; there the body is parsed later, if at all.
  if (!json_mode && !t.starts_with("<svg")) throw Error(fmt::format("响应不是预期的 SVG：{}", head_bytes(t, 200)));
}

void write_output(Context& ctx, const std::string& path, std::string_view text) {
  try {
    // Replaced as every download is: a link at the name is not written through.
    util::write_file_staged(std::filesystem::path(path), text, {.at_link = util::AtLink::Replace});
  } catch (const Error& e) {
    // Adds the path to the message while keeping the cause of the failed write.
    throw with_io_cause(fmt::format("写响应到 {} 失败", path), e);
  }
  ctx.err().print("✓ badge 已写到 {}\n", path);
}

void run(Context& ctx, const GetArgs& a) {
  // A jq filter needs JSON, so an explicit svg is refused before any request.
  if (ctx.jq() && a.format == BadgeFormat::Svg)
    throw Error("--format svg 与 --jq 冲突；请移除 --format 或改用 --format json");
  // An explicit format decides; without one, --jq alone selects JSON. --json without either still
  // fetches the SVG.
  const bool json_mode = a.format ? *a.format == BadgeFormat::Json : ctx.jq().has_value();
  const auto& client = ctx.client();
  // An empty branch is treated as not given, both in the web address and in the request.
  const bool branch = a.branch && !a.branch->empty();
  if (a.web) {
    // The web page of the badge; no request, no file.
    std::string url = client.web_url + client.repo + "/-/badge/git/" + a.sha + "/" + a.badge;
    if (branch) url += "?branch=" + api::percent_encode_rfc3986(*a.branch);
    ctx.err().print("正在打开 {}\n", url);
    ctx.open_in_browser(url);
    return;
  }
  // The format is chosen by the name: "ci/build" is requested as "ci/build.json" in JSON mode.
  const std::string name = json_mode ? a.badge + ".json" : a.badge;
  std::string body;
  try {
    body = api::get_badge(client, client.repo, a.sha, name,
                          branch ? std::optional<std::string_view>(*a.branch) : std::nullopt);
  } catch (const std::exception& e) {
    throw Error::wrap(fmt::format("获取 badge {} 失败", a.badge), e);
  }
  check_body(a, body, json_mode);
  // Both are needed to decode and render the record. With --format json alone the body is passed
  // on as received.
  if (ctx.json() && json_mode) {
    api::GetBadgeResult rec;
    try {
      rec = json::decode<api::GetBadgeResult>(body);
    } catch (const json::JsonError& e) {
      throw Error::wrap("解析 GetBadgeResult 失败", e);
    }
    std::string text = core::render_json(json::to_value(rec), ctx.jq());
    if (!a.output) {
      ctx.out().raw(text);
      return;
    }
    // A file gets the rendered text without its final newline, while standard output gets it
    // unchanged.
    if (text.ends_with('\n')) text.pop_back();
    write_output(ctx, *a.output, text);
    return;
  }
  if (!a.output) {
    ctx.out().print(body);
    // Ends the terminal line when the body does not; a file receives the body exactly.
    if (!body.ends_with('\n')) ctx.out().print("\n");
    return;
  }
  write_output(ctx, *a.output, body);
}

}  // namespace

Command get_command() {
  return Cmd<GetArgs>("get", run)
      .about_("获取指定徽章")
      .after_help_(fields_of<api::GetBadgeResult>())
      .arg(&GetArgs::sha, pos("sha", "SHA", "Commit SHA 或 `latest`（默认拿默认分支最新 commit的 badge）").required_())
      .arg(&GetArgs::badge,
           pos("badge", "BADGE", "Badge 名称（如 `ci/pipeline-as-code`，可通过 `quarnctl badge list` 查看可用名）")
               .required_())
      .arg(&GetArgs::format,
           opt("format", "FORMAT", "响应格式：svg（默认）或 json。JSON 返结构化 label/message/color/logo 字段")
               .short_('f')
               .possible(badge_format_values()))
      .arg(&GetArgs::branch,
           opt("branch", "BRANCH", "指定分支（传则拿该分支最新 commit 的 badge，不传拿默认分支）").short_('B'))
      .arg(&GetArgs::output,
           opt("output", "FILE", "响应写到文件（不指定则输出到 stdout）").short_('o').hint_(ValueHint::FilePath))
      .arg(&GetArgs::web, flag("web", "在浏览器中打开 badge（不拉取、不写文件）").short_('w'));
}

}  // namespace quarn::cli::badge
