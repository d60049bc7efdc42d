// quarnctl download (files and folders of the repository)
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/client/special.h"
#include "cli/commands/download/common.h"
#include "cli/kit/concurrency.h"
#include "cli/kit/download_file.h"
#include "cli/kit/file_content.h"
#include "cli/kit/http_send.h"
#include "cli/kit/local_folder.h"
#include "cli/kit/transfer_bars.h"
#include "tui/concurrent.h"
#include "util/error.h"
#include "util/glob.h"
#include "util/staged_file.h"
#include "util/text.h"

namespace quarn::cli::download {
namespace {

namespace fs = std::filesystem;

// One file to write. Files named by a folder listing come without their
// content, which is fetched in the download stage; files reached by their own
// content request (a requested path, an entry of unknown type) keep what came
// with it, up to kHeld bytes in all.
struct DownloadItem {
  std::string path;
  std::string content;
  std::string lfs_download_url;
  std::int64_t size = 0;
  bool lfs = false;
  bool fetched = true;  // false: the content is still to be asked for
  // The path asked for whose answer named this file: the file has to be that
  // path or lie below it.
  std::string asked;
};

// What the walk keeps of file contents: beyond it a file's content is dropped
// and asked for again when it is written, so memory follows the transfers in
// flight rather than the size of what was asked for.
constexpr std::size_t kHeld = 16 << 20;

// The components of a repository path, without empty and "." ones.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    std::string_view comp = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!comp.empty() && comp != ".") out.push_back(comp);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// Whether `path` is `asked` or lies below it.
bool at_or_below(std::string_view path, std::string_view asked) {
  const auto p = components(path), a = components(asked);
  return a.size() <= p.size() && std::equal(a.begin(), a.end(), p.begin());
}

std::vector<util::Glob> usable(const std::vector<std::string>& patterns) {
  std::vector<util::Glob> out;
  for (const auto& p : patterns) {
    try {
      out.emplace_back(p);
    } catch (const Error&) {
      // An unparsable pattern is ignored.
    }
  }
  return out;
}

// Whether a path from the server names a ".git" folder on its way (in any
// case: on a case-insensitive disk ".GIT" is the same folder). Git keeps no
// such path in a tree, so only a hostile server sends one, and written into a
// working copy it could replace the repository's config or hooks.
bool names_git_folder(std::string_view path) {
  for (std::string_view c : components(path))
    if (util::ascii_lower(c) == ".git") return true;
  return false;
}

// The walk, one folder level per batch: names, kinds and sizes. Every path
// is asked for once (a folder reached twice, or a listing that names itself,
// is not walked again), and at most `bound` content requests are in flight;
// after a failed request the rest of its batch is not sent. An entry that its
// listing calls a file is not asked for here: its content comes when it is
// written.
std::vector<DownloadItem> walk(const api::ApiClient& c, const std::vector<std::string>& roots, const std::string& ref,
                               std::size_t bound) {
  std::vector<DownloadItem> items;
  std::set<std::string> visited;
  std::vector<std::string> batch = roots;
  std::atomic<std::size_t> held{0};
  while (!batch.empty()) {
    std::vector<std::string> todo;
    for (auto& p : batch)
      if (visited.insert(p).second) todo.push_back(std::move(p));
    // Each answer is cut down as it arrives, not once the whole level is in.
    auto results = tui::map_concurrent_all(todo, bound, [&](const std::string& p) {
      api::Content ct = api::get_file_content(c, p, ref);
      bool dropped = false;
      if (ct.content) {
        const std::size_t n = ct.content->size();
        if (held.fetch_add(n) + n > kHeld) {
          held.fetch_sub(n);
          ct.content.reset();
          dropped = true;
        }
      }
      return std::pair{std::move(ct), dropped};
    });
    std::vector<std::string> next;
    for (std::size_t i = 0; i < results.size(); ++i) {
      auto& [ct, dropped] = results[i];
      const std::string& asked = todo[i];
      const std::string type = ct.type.value_or("");
      if (type == "blob" || type == "lfs") {
        DownloadItem item{ct.path.value_or(""),
                          std::move(ct.content).value_or(""),
                          ct.lfs_download_url.value_or(""),
                          ct.size.value_or(0),
                          type == "lfs",
                          true,
                          asked};
        // Asked for again when written, under the name it was asked for.
        if (dropped) item = DownloadItem{.path = asked, .size = item.size, .fetched = false, .asked = asked};
        items.push_back(std::move(item));
      } else if (type == "tree" && ct.entries) {
        for (auto& e : *ct.entries) {
          if (!e.path) continue;
          // A listing that names files outside its folder would have other
          // files of the local folder replaced: such an entry is not asked
          // for, and is refused below.
          if (!at_or_below(*e.path, asked)) items.push_back(DownloadItem{.path = *e.path, .asked = asked});
          else if (e.type == "blob" || e.type == "lfs")
            items.push_back(DownloadItem{.path = *e.path, .fetched = false, .asked = *e.path});
          else next.push_back(*e.path);
        }
      }
    }
    batch = std::move(next);
  }
  return items;
}

// Why `item` may not be written (a path leaving the local folder, a ".git"
// folder on the way, an answer outside the request), or nothing.
std::optional<Error> refusal(const DownloadItem& item, transfer::LocalFolder& folder) {
  try {
    (void)folder.check(item.path);
  } catch (const Error& e) {
    return e;
  }
  if (names_git_folder(item.path)) return Error(fmt::format("拒绝写入 {}：路径含有 .git 目录", item.path));
  if (!at_or_below(item.path, item.asked))
    return Error(fmt::format("拒绝写入 {}：不在所请求的路径 {} 之下", item.path, item.asked));
  return std::nullopt;
}

// One file: written through a staged file inside the local folder, its
// content asked for now when the walk did not keep it.
void download_file_task(const api::ApiClient& c, DownloadItem& item, const std::string& ref,
                        transfer::LocalFolder& folder, util::LeftoverSweep& sweep, transfer::Bar& bar) {
  if (!item.fetched) {
    api::Content ct = api::get_file_content(c, item.path, ref);
    const std::string type = ct.type.value_or("");
    // The answer has to be the file asked for, under the name it was listed by.
    if (ct.path && components(*ct.path) != components(item.path))
      throw Error(fmt::format("拒绝写入 {}：不在所请求的路径 {} 之下", *ct.path, item.path));
    if (type != "blob" && type != "lfs") throw Error(fmt::format("{} 不是文件（类型 {}）", item.path, type));
    item.lfs = type == "lfs";
    item.content = std::move(ct.content).value_or("");
    item.lfs_download_url = ct.lfs_download_url.value_or("");
    if (ct.size && *ct.size > 0) bar.set_length(static_cast<std::uint64_t>(*ct.size));
  }
  const fs::path local = folder.place(item.path);
  if (!item.lfs) {
    std::string bytes = transfer::base64_decode(std::exchange(item.content, {}));
    util::write_file_staged(local, bytes, {.sweep = &sweep});
    bar.set_length(bytes.size());
    bar.set_position(bytes.size());
    return;
  }
  api::Request req;
  req.url = item.lfs_download_url;
  req.headers = {{"Accept", std::string(api::kMediaType)}};
  // LFS addresses may be on a storage host: the token only to the API origin.
  transfer::add_auth(req.headers, c, req.url, true);
  transfer::Progress progress{.length = [&bar](std::uint64_t n) { bar.set_length(n); },
                              .advance = [&bar](std::uint64_t n) { bar.inc(n); }};
  auto f = transfer::download_to_file(c.raw_client, req, local, progress, false, &sweep);
  if (!f.ok()) throw Error(fmt::format("HTTP {}", f.status));
}

}  // namespace

void run_files(Context& ctx, const DownloadArgs& a) {
  transfer::require_concurrency(a.concurrency, "--concurrency <CONCURRENCY>", SIZE_MAX);
  if (a.files.empty()) {
    ctx.err().print("请指定要下载的文件，使用 --files 参数，详见 -h\n");
    return;
  }
  const auto& c = ctx.client();
  const std::string ref = a.git_ref.empty() ? "HEAD" : a.git_ref;
  auto all = walk(c, a.files, ref, a.concurrency);

  std::vector<DownloadItem> items;
  {
    std::set<std::string> seen;
    const auto inc = usable(a.include), exc = usable(a.exclude);
    for (auto& it : all) {
      if (!seen.insert(it.path).second) continue;
      if (!a.include.empty()) {
        bool any = false;
        for (const auto& g : inc) any = any || g.matches(it.path, true);
        if (!any) continue;
      }
      bool dropped = false;
      for (const auto& g : exc) dropped = dropped || g.matches(it.path, true);
      if (!dropped) items.push_back(std::move(it));
    }
  }
  if (items.empty()) {
    ctx.err().print("没有找到需要下载的文件\n");
    return;
  }
  const fs::path dir = a.local_dir.empty() ? fs::path(".") : fs::path(a.local_dir);
  transfer::LocalFolder folder(dir);
  // Every name is judged before the first file or folder is made: a refusal
  // leaves the local folder as it was.
  for (const auto& it : items)
    if (auto no = refusal(it, folder)) throw *no;
  ctx.err().print("共 {} 个文件待下载\n\n", items.size());

  util::LeftoverSweep sweep;
  std::vector<std::size_t> idx(items.size());
  std::iota(idx.begin(), idx.end(), std::size_t{0});
  std::vector<std::string> failures;
  std::size_t ok = 0;
  {
    transfer::Bars mp(ctx.err(), ctx.err().is_terminal(), false);
    auto outcomes =
        tui::map_concurrent(std::move(idx), a.concurrency, [&](std::size_t i) -> std::optional<std::string> {
          auto& item = items[i];
          std::uint64_t len = item.size > 0 ? static_cast<std::uint64_t>(item.size) : 1;
          auto bar = mp.add(len, item.path);
          try {
            download_file_task(c, item, ref, folder, sweep, *bar);
          } catch (const std::exception& e) {
            bar->abandon_with_message(std::string("FAILED: ") + e.what());
            return fmt::format("{}: {}", item.path, e.what());
          }
          bar->finish_with_message("done");
          return std::nullopt;
        });
    for (auto& o : outcomes) {
      if (!o) failures.push_back("下载任务执行失败: " + tui::exception_text(o.error()));
      else if (*o) failures.push_back(**o);
      else ++ok;
    }
  }
  ctx.err().print("\n下载完成：{} 成功，{} 失败\n", ok, failures.size());
  for (const auto& f : failures) ctx.err().print("  ✗ {}\n", f);
  if (!failures.empty()) throw Error(fmt::format("下载过程中有 {} 个失败项", failures.size()));
}

}  // namespace quarn::cli::download
