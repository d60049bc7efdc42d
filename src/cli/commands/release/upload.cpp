/*
 * Turns file arguments into a checked upload list and sends those files to a release with several
 * uploads at a time. expand_upload_files comes first and settles paths, names and sizes;
 * release_asset_upload_worker then runs one task per file, and each task tries its file up to
 * three times. An attempt is three requests in fixed order: ask for an upload address, put the
 * bytes there, confirm. Failures travel back as UploadResult values, not as exceptions, so one bad
 * file does not stop the others. For a release just created, a wrapper deletes the draft if any
 * file failed.
 */
#include "cli/commands/release/upload.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <numeric>
#include <set>

#include <fmt/format.h>

#include "api/ops/releases.h"
#include "cli/kit/failure_text.h"
#include "cli/kit/http_send.h"
#include "cli/kit/transfer_bars.h"
#include "cli/kit/upload_body.h"
#include "util/concurrent.h"
#include "util/error.h"
#include "util/glob.h"
#include "util/pause.h"
#include "util/text.h"

namespace quarn::cli::release {

namespace fs = std::filesystem;

namespace {

bool has_glob_chars(std::string_view s) { return s.find_first_of("*?[") != std::string_view::npos; }

// Lists the regular files directly inside a folder, sorted, without descending further. A folder
// that yields none is an error.
std::vector<std::string> folder_files(const std::string& input) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(input, ec), end;
  if (ec) throw Error(fmt::format("读取目录 {} 失败", input), {ec.message()});
  for (; it != end; it.increment(ec)) {
    if (ec) throw Error(ec.message());
    // The entry's own type: links and sub-folders are skipped.
    auto st = it->symlink_status(ec);
    if (ec) throw Error(ec.message());
    if (fs::is_regular_file(st)) out.push_back((fs::path(input) / it->path().filename()).string());
  }
  // A failed increment can leave the iterator at the end, which stops the loop before its own
  // check, so the error is looked at once more here.
  if (ec) throw Error(ec.message());
  if (out.empty()) throw Error(fmt::format("目录 {} 中没有文件", input));
  // Directory order is unspecified. Sorting makes the upload order repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// Works in two passes: inputs become paths, then paths are checked and reduced to one per file
// name. The order of the inputs is kept, and the first unusable path throws, so the caller gets a
// complete list or none.
std::vector<UploadFile> expand_upload_files(const Context& ctx, const std::vector<std::string>& inputs) {
  if (inputs.empty()) throw Error("未指定要上传的文件，请提供文件路径、glob pattern 或目录");
  std::vector<std::string> paths;
  for (const auto& in : inputs) {
    std::error_code ec;
    // Tested before the pattern characters, so an existing folder named out[1] is read as a folder
    // and not as a pattern.
    if (fs::is_directory(in, ec)) {
      auto files = folder_files(in);
      paths.insert(paths.end(), files.begin(), files.end());
    } else if (has_glob_chars(in)) {
      std::vector<std::string> matches;
      try {
        matches = util::glob_files(in);
      } catch (const Error& e) {
        throw Error::wrap(fmt::format("无效 glob pattern：{}", in), e);
      }
      if (matches.empty()) throw Error(fmt::format("glob pattern \"{}\" 没有匹配到任何文件", in));
      paths.insert(paths.end(), matches.begin(), matches.end());
    } else {
      paths.push_back(in);
    }
  }
  std::vector<UploadFile> out;
  std::set<std::string> names;
  for (const auto& p : paths) {
    std::error_code ec;
    // This test follows links, so a link to a file is accepted when named directly, while the
    // folder listing skips it. A folder matched by a pattern fails here.
    if (!fs::is_regular_file(p, ec)) throw Error(fmt::format("{} 不是有效的文件", p));
    std::string name = fs::path(p).filename().string();
    if (name.empty() || !util::is_valid_utf8(name)) throw Error(fmt::format("无法获取文件名：{}", p));
    // Assets are named by the last path part alone: a/x.zip and b/x.zip both become x.zip, and the
    // second is skipped with a warning.
    if (names.contains(name)) {
      ctx.err().print("警告：跳过重复文件名 {}（保留先出现的）\n", name);
      continue;
    }
    auto size = fs::file_size(p, ec);
    if (ec) throw Error(fmt::format("读取文件元数据失败：{}", p), {ec.message()});
    // The size is kept as a signed 64-bit number; without this test the cast below could turn a
    // huge value negative.
    if (size > static_cast<std::uintmax_t>(INT64_MAX))
      throw Error(fmt::format("文件大小超出范围：{}", p), {"out of range integral type conversion attempted"});
    names.insert(name);
    out.push_back(UploadFile{p, name, static_cast<std::int64_t>(size)});
  }
  if (out.empty()) throw Error("没有找到可上传的文件");
  return out;
}

namespace {

// A failed attempt; `grant_refused` when the platform answered the grant
// request with a 4xx status.
struct AttemptError : Error {
  // The flag lets the retry loop tell a refusal by the platform from other failures without
  // reading the message.
  AttemptError(std::string m, bool refused) : Error(std::move(m)), grant_refused(refused) {}
  bool grant_refused;
};

std::string body_text(const api::Response& r) { return r.text(); }

// One complete try. It starts from the grant again each time, so a retry does not reuse the
// addresses of the failed one. Any failure is thrown.
void attempt_upload(const api::ApiClient& c, const std::string& repo, const std::string& release_id,
                    const UploadFile& f, transfer::Bar& bar) {
  // a. The grant, on the API origin.
  api::ReleaseAssetUploadUrlBody body;
  body.asset_name = f.name;
  body.size = f.size;
  api::Request grant;
  grant.method = "POST";
  grant.url = api::release_asset_upload_url.url(c, repo, release_id);
  grant.headers = {{"Accept", std::string(api::kMediaType)}};
  transfer::add_auth(grant.headers, c, grant.url, true);
  grant.headers.emplace_back("Content-Type", "application/json");
  grant.body = json::encode_compact(body);
  api::Response gr = transfer::send(c.raw_client, grant);
  // A 403 sets the refusal flag, a 502 does not.
  if (!gr.is_success())
    throw AttemptError(fmt::format("获取上传 URL 失败 (HTTP {}): {}", gr.status, body_text(gr)),
                       gr.status >= 400 && gr.status <= 499);
  auto g = api::decode_body<api::ReleaseAssetUploadURL>(gr.body);
  // b.
  if (!g.upload_url) throw Error("upload_url 为空");
  if (!g.verify_url) throw Error("verify_url 为空");
  // c.
  bar.set_position(0);
  transfer::InputFile in(f.path);
  // The length of the opened file sets both the bar and the streamed body.
  bar.set_length(in.length());
  // d. The bytes, straight from the file; no platform headers go with them.
  api::Request put;
  put.method = "PUT";
  put.url = *g.upload_url;
  put.headers = {{"Content-Type", "application/octet-stream"}};
  // The body is read through the descriptor of in while sending, so in has to stay open until send
  // returns. The callback moves the bar by the bytes just sent.
  transfer::stream_body_from(put, in.fd(), in.length(), [&bar](std::uint64_t n) { bar.inc(n); });
  api::Response pr = transfer::send(c.raw_client, put);
  if (!pr.is_success()) throw Error(fmt::format("上传失败 (HTTP {}): {}", pr.status, body_text(pr)));
  // e. The confirmation; the token only when it goes to the API origin.
  api::Request verify;
  verify.method = "POST";
  verify.url = *g.verify_url;
  verify.headers = {{"Accept", std::string(api::kMediaType)}};
  transfer::add_auth(verify.headers, c, verify.url, true);
  api::Response vr = transfer::send(c.raw_client, verify);
  // Stricter than the two checks before: exactly 200 confirms the upload, and another 2xx status
  // counts as a failure.
  if (vr.status != 200) throw Error(fmt::format("上传确认失败 (HTTP {}): {}", vr.status, body_text(vr)));
}

// Retries one file and reports the outcome as a value; errors thrown by an attempt are caught
// here.
UploadResult upload_release_asset_task(const Context& ctx, const api::ApiClient& c, const std::string& repo,
                                       const std::string& release_id, const UploadFile& f, transfer::Bars& mp) {
  const bool bars = mp.visible();
  auto bar = mp.add(static_cast<std::uint64_t>(f.size), f.name);
  std::optional<std::string> failure;
  bool refused = false;
  // Waits 400 ms before the second try and 800 ms before the third, from 200 shifted by 1 and 2. A
  // refused grant is retried like other failures.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) util::pause_for(util::Wait::UploadRetry, std::chrono::milliseconds(200 << attempt));
    try {
      attempt_upload(c, repo, release_id, f, *bar);
      // Drops the message of an earlier try, since a leftover one would mark the file as failed
      // below.
      failure.reset();
      refused = false;
      break;
    } catch (const AttemptError& e) {
      // This handler stands before the general one, which would lose the refusal flag.
      failure = e.message();
      refused = e.grant_refused;
    } catch (const std::exception& e) {
      failure = failure_text(e);
      // The flag describes the last try: a refusal followed by a broken connection ends as not
      // refused.
      refused = false;
    }
  }
  UploadResult r{f.name, failure, !failure.has_value(), refused};
  if (failure) {
    // The outcome goes to the bar when bars are visible, otherwise to a plain line, so it is not
    // shown twice.
    if (bars) bar->abandon_with_message("FAILED: " + *failure);
    else ctx.err().print("  ✗ {}: {}\n", f.name, *failure);
  } else {
    if (bars) bar->finish_with_message("done");
    else ctx.err().print("  ✓ {} ({})\n", f.name, core::format_size(f.size));
  }
  return r;
}

}  // namespace

// Runs the tasks and returns their results without throwing for a failed file; the caller has to
// look at ok.
std::vector<UploadResult> release_asset_upload_worker(const Context& ctx, const api::ApiClient& c,
                                                      const std::string& repo, const std::string& release_id,
                                                      const std::vector<UploadFile>& files, std::size_t concurrency) {
  // Indices are handed out instead of files, so the tasks read the shared list without copying it.
  std::vector<std::size_t> idx(files.size());
  std::iota(idx.begin(), idx.end(), std::size_t{0});
  std::vector<UploadResult> results;
  {
    // Shared by the tasks through the lambda, so it has to outlive the concurrent call.
    transfer::Bars mp(ctx.err(), ctx.err().is_terminal(), true);
    auto outcomes = util::map_concurrent(std::move(idx), concurrency, [&](std::size_t i) {
      return upload_release_asset_task(ctx, c, repo, release_id, files[i], mp);
    });
    for (auto& o : outcomes) {
      // An exception that escaped a task still becomes a failed result, so it is counted. The file
      // name is not at hand here, hence the placeholder.
      if (o) results.push_back(std::move(*o));
      else results.push_back(UploadResult{"<unknown>", "task panic: " + util::exception_text(o.error()), false});
    }
  }  // the display draws its final state here, before any summary line
  return results;
}

// Repeats the failures after the progress display has ended.
void print_failures(const Context& ctx, const std::vector<UploadResult>& results) {
  for (const auto& r : results)
    if (!r.ok) ctx.err().print("  ✗ {}: {}\n", r.name, r.error.value_or("未知错误"));
}

// Returns normally only if no upload failed; otherwise it throws whether or not the cleanup works.
// Call it just for a release made by the same command, because a single failure deletes that
// release: 1 failed file out of 5 removes the draft as a whole.
void upload_created_release_assets(const Context& ctx, const api::ApiClient& c, const std::string& repo,
                                   const std::string& release_id, const std::vector<UploadFile>& files,
                                   std::size_t concurrency) {
  ctx.err().print("Release 已创建（draft），开始上传 {} 个附件...\n", files.size());
  auto results = release_asset_upload_worker(ctx, c, repo, release_id, files, concurrency);
  std::size_t failed =
      static_cast<std::size_t>(std::count_if(results.begin(), results.end(), [](auto& r) { return !r.ok; }));
  if (failed == 0) {
    ctx.err().print("✓ {} 个附件已上传\n", files.size());
    return;
  }
  // The individual reasons are printed before the cleanup, because the errors thrown below carry
  // just the number of failures.
  print_failures(ctx, results);
  ctx.err().print("附件上传有失败项，清理 draft Release...\n");
  try {
    api::delete_release(c, repo, release_id);
  } catch (const Error& e) {
    // Saying "cleaned up" over a draft that is still there would mislead.
    throw Error::wrap(fmt::format("创建 Release 失败：{} 个附件上传失败，draft 清理失败", failed), e);
  }
  throw Error(fmt::format("创建 Release 失败：{} 个附件上传失败，draft 已清理", failed));
}

}  // namespace quarn::cli::release
