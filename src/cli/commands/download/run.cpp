// quarnctl download (files and folders of the repository)
#include <limits.h>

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
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/client/special.h"
#include "cli/commands/download/common.h"
#include "cli/kit/concurrency.h"
#include "cli/kit/download_file.h"
#include "cli/kit/failure_text.h"
#include "cli/kit/file_content.h"
#include "cli/kit/http_send.h"
#include "cli/kit/local_folder.h"
#include "cli/kit/transfer_bars.h"
#include "util/concurrent.h"
#include "util/error.h"
#include "util/glob.h"
#include "util/staged_file.h"
#include "util/text.h"

namespace quarn::cli::download {
namespace {

namespace fs = std::filesystem;

// Bounds of the walk, so that a server whose folders nest without end is
// refused before anything is written: a depth far beyond any real
// repository's (whose deepest trees are some tens of folders), and a path no
// longer than the system lets a file be named by (PATH_MAX, its NUL aside).
constexpr std::size_t kMaxDepth = 256;
constexpr std::size_t kMaxPathBytes = PATH_MAX - 1;
constexpr std::size_t kMaxNameBytes = NAME_MAX;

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

// The repository paths the walk meets, each held as its last component and
// its folder's entry: a chain of N folders costs what its names are long,
// not N times that, and a full path is only made while it is used.
class PathTable {
 public:
  using Id = std::uint32_t;
  static constexpr Id kRoot = 0;

  PathTable() { nodes_.push_back(Node{}); }

  // The entry of `path` (by its components), made when new.
  Id intern(std::string_view path) {
    Id at = kRoot;
    for (std::string_view c : components(path)) {
      std::string key = fmt::format("{}/{}", at, c);
      auto [it, fresh] = index_.try_emplace(std::move(key), static_cast<Id>(nodes_.size()));
      if (fresh) {
        const Node& parent = nodes_[at];
        nodes_.push_back(Node{at, std::string(c), parent.depth + 1, parent.length + (at ? 1 : 0) + c.size()});
      }
      at = it->second;
    }
    return at;
  }

  std::string path(Id id) const {
    std::string out;
    out.reserve(nodes_[id].length);
    std::vector<Id> chain;
    for (Id at = id; at != kRoot; at = nodes_[at].parent) chain.push_back(at);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (!out.empty()) out += '/';
      out += nodes_[*it].name;
    }
    return out;
  }

  std::size_t depth(Id id) const { return nodes_[id].depth; }
  std::size_t length(Id id) const { return nodes_[id].length; }

  // Whether `id` is `asked` or lies below it.
  bool at_or_below(Id id, Id asked) const {
    while (nodes_[id].depth > nodes_[asked].depth) id = nodes_[id].parent;
    return id == asked;
  }

  // Whether a ".git" folder (in any case: on a case-insensitive disk ".GIT"
  // is the same folder) is on the way. Git keeps no such path in a tree, so
  // only a hostile server sends one, and written into a working copy it
  // could replace the repository's config or hooks.
  bool names_git_folder(Id id) const {
    for (; id != kRoot; id = nodes_[id].parent)
      if (util::ascii_lower(nodes_[id].name) == ".git") return true;
    return false;
  }

 private:
  struct Node {
    Id parent = kRoot;
    std::string name;
    std::size_t depth = 0;
    std::size_t length = 0;  // of the full path, components joined by "/"
  };
  std::vector<Node> nodes_;
  std::unordered_map<std::string, Id> index_;  // "{parent}/{name}"
};

// Whether a path from the server cannot be written as it stands: absolute,
// or with a ".." component (or none at all). Such a path is kept as it came,
// for the local folder to refuse it by that name.
bool odd_path(std::string_view path) {
  if (path.starts_with('/')) return true;
  const auto comps = components(path);
  return comps.empty() || std::find(comps.begin(), comps.end(), "..") != comps.end();
}

// One file to write. Files named by a folder listing come without their
// content, which is fetched in the download stage; files reached by their own
// content request (a requested path, an entry of unknown type) keep what came
// with it, up to kHeld bytes in all.
struct DownloadItem {
  PathTable::Id node = PathTable::kRoot;
  std::string odd;  // the path as sent, when odd_path
  std::string content;
  std::string lfs_download_url;
  std::int64_t size = 0;
  bool lfs = false;
  bool fetched = true;  // false: the content is still to be asked for
  // The path asked for whose answer named this file: the file has to be that
  // path or lie below it.
  PathTable::Id asked = PathTable::kRoot;
};

// What the walk keeps of file contents: beyond it a file's content is dropped
// and asked for again when it is written, so memory follows the transfers in
// flight rather than the size of what was asked for.
constexpr std::size_t kHeld = 16 << 20;

std::vector<util::Glob> parse_patterns(const std::vector<std::string>& patterns, std::string_view flag) {
  std::vector<util::Glob> out;
  for (const auto& p : patterns) {
    try {
      out.emplace_back(p);
    } catch (const Error& e) {
      throw UsageError(fmt::format("invalid value '{}' for '{}': {}", p, flag, e.message()));
    }
  }
  return out;
}

struct Walk {
  PathTable paths;
  std::vector<DownloadItem> items;

  std::string path_of(const DownloadItem& item) const { return item.odd.empty() ? paths.path(item.node) : item.odd; }

  // A path from the server, its bounds checked: the walk ends on one past them.
  PathTable::Id admit(std::string_view path) {
    const PathTable::Id id = paths.intern(path);
    if (paths.depth(id) > kMaxDepth)
      throw Error(fmt::format("仓库路径层级过深：{} 超过 {} 层", util::truncate_to_width(path, 80), kMaxDepth));
    if (path.size() > kMaxPathBytes || paths.length(id) > kMaxPathBytes)
      throw Error(fmt::format("仓库路径过长：{} 超过 {} 字节", util::truncate_to_width(path, 80), kMaxPathBytes));
    return id;
  }
  DownloadItem item_at(std::string_view path) {
    DownloadItem item;
    item.node = admit(path);
    if (odd_path(path)) item.odd = std::string(path);
    return item;
  }
};

// The walk, one folder level per batch: names, kinds and sizes. Every path
// is asked for once (a folder reached twice, or a listing that names itself,
// is not walked again), and at most `bound` content requests are in flight;
// after a failed request the rest of its batch is not sent. An entry that its
// listing calls a file is not asked for here: its content comes when it is
// written. Past kMaxDepth or kMaxPathBytes the walk fails.
void walk(Walk& w, const api::ApiClient& c, const std::vector<std::string>& roots, const std::string& ref,
          std::size_t bound) {
  std::vector<bool> visited;
  std::vector<std::string> batch = roots;  // as sent: the server's own spelling
  std::atomic<std::size_t> held{0};
  while (!batch.empty()) {
    std::vector<std::string> todo;
    std::vector<PathTable::Id> asked_ids;
    for (auto& p : batch) {
      const PathTable::Id id = w.admit(p);
      if (visited.size() <= id) visited.resize(id + 1);
      if (visited[id]) continue;
      visited[id] = true;
      todo.push_back(std::move(p));
      asked_ids.push_back(id);
    }
    batch.clear();
    // Each answer is cut down as it arrives, not once the whole level is in.
    auto results = util::map_concurrent_all(todo, bound, [&](const std::string& p) {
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
      const PathTable::Id asked = asked_ids[i];
      const std::string type = ct.type.value_or("");
      if (type == "blob" || type == "lfs") {
        // Asked for again when written, under the name it was asked for.
        DownloadItem item = dropped ? w.item_at(todo[i]) : w.item_at(ct.path.value_or(""));
        item.asked = asked;
        item.size = ct.size.value_or(0);
        if (dropped) {
          item.fetched = false;
        } else {
          item.content = std::move(ct.content).value_or("");
          item.lfs_download_url = ct.lfs_download_url.value_or("");
          item.lfs = type == "lfs";
        }
        w.items.push_back(std::move(item));
      } else if (type == "tree" && ct.entries) {
        for (auto& e : *ct.entries) {
          if (!e.path) continue;
          DownloadItem item = w.item_at(*e.path);
          // A listing that names files outside its folder would have other
          // files of the local folder replaced: such an entry is not asked
          // for, and fails when it is to be written.
          if (!w.paths.at_or_below(item.node, asked)) {
            item.asked = asked;
            w.items.push_back(std::move(item));
          } else if (e.type == "blob" || e.type == "lfs") {
            item.asked = item.node;
            item.fetched = false;
            w.items.push_back(std::move(item));
          } else {
            next.push_back(std::move(*e.path));
          }
        }
      }
    }
    batch = std::move(next);
  }
}

// Why `path` of `item` may not be written (a path leaving the local folder, a
// ".git" folder on the way, an answer outside the request), or nothing.
std::optional<Error> refusal(const Walk& w, const DownloadItem& item, const std::string& path,
                             transfer::LocalFolder& folder) {
  try {
    (void)folder.check(path);
  } catch (const Error& e) {
    return e;
  }
  if (w.paths.names_git_folder(item.node)) return Error(fmt::format("拒绝写入 {}：路径含有 .git 目录", path));
  if (!w.paths.at_or_below(item.node, item.asked))
    return Error(fmt::format("拒绝写入 {}：不在所请求的路径 {} 之下", path, w.paths.path(item.asked)));
  return std::nullopt;
}

// One file: refused alone when its name may not be written, else written
// through a staged file inside the local folder, its content asked for now
// when the walk did not keep it.
void download_file_task(const api::ApiClient& c, const Walk& w, DownloadItem& item, const std::string& path,
                        const std::string& ref, transfer::LocalFolder& folder, util::LeftoverSweep& sweep,
                        transfer::Bar& bar) {
  if (auto no = refusal(w, item, path, folder)) throw *no;
  if (!item.fetched) {
    api::Content ct = api::get_file_content(c, path, ref);
    const std::string type = ct.type.value_or("");
    // The answer has to be the file asked for, under the name it was listed by.
    if (ct.path && components(*ct.path) != components(path))
      throw Error(fmt::format("拒绝写入 {}：不在所请求的路径 {} 之下", *ct.path, path));
    if (type != "blob" && type != "lfs") throw Error(fmt::format("{} 不是文件（类型 {}）", path, type));
    item.lfs = type == "lfs";
    item.content = std::move(ct.content).value_or("");
    item.lfs_download_url = ct.lfs_download_url.value_or("");
    if (ct.size && *ct.size > 0) bar.set_length(static_cast<std::uint64_t>(*ct.size));
  }
  const fs::path local = folder.place(path);
  if (!item.lfs) {
    std::string bytes = transfer::base64_decode(std::exchange(item.content, {}));
    util::write_file_staged(local, bytes, {.at_link = util::AtLink::Replace, .sweep = &sweep});
    bar.set_length(bytes.size());
    bar.set_position(bytes.size());
    return;
  }
  api::Request req;
  req.url = std::exchange(item.lfs_download_url, {});
  req.headers = {{"Accept", std::string(api::kMediaType)}};
  // LFS addresses may be on a storage host: the token only to the API origin.
  transfer::add_auth(req.headers, c, req.url, true);
  transfer::Progress progress{.length = [&bar](std::uint64_t n) { bar.set_length(n); },
                              .advance = [&bar](std::uint64_t n) { bar.inc(n); }};
  auto f = transfer::download_to_file(c.raw_client, req, local, progress, false, &sweep);
  if (!f.ok()) throw Error(fmt::format("HTTP {}", f.status));
}

// Every file lands where the system can name it, or none is written: the
// local folder, the path and the staged writer's temporary name together
// within PATH_MAX, each name on the way within NAME_MAX. A path the local
// folder refuses is its own failure, later.
void check_local_bounds(const fs::path& dir, const Walk& w, const std::vector<DownloadItem>& items) {
  for (const auto& item : items) {
    if (!item.odd.empty()) continue;
    const fs::path local = dir / w.paths.path(item.node);
    for (const auto& c : local)
      if (c.native().size() > kMaxNameBytes)
        throw Error(fmt::format("本地路径中的名称过长：{} 超过 {} 字节", util::truncate_to_width(c.native(), 80),
                                kMaxNameBytes));
    if (const std::size_t n = util::staged_path_size(local); n > kMaxPathBytes)
      throw Error(fmt::format("本地路径过长：{} 连同临时文件名共 {} 字节，超过 {} 字节",
                              util::truncate_to_width(local.native(), 80), n, kMaxPathBytes));
  }
}

}  // namespace

void run_files(Context& ctx, const DownloadArgs& a) {
  transfer::require_concurrency(a.concurrency, "--concurrency <CONCURRENCY>", SIZE_MAX);
  // Every argument is judged before the first request.
  const auto inc = parse_patterns(a.include, "--include <INCLUDE>");
  const auto exc = parse_patterns(a.exclude, "--exclude <EXCLUDE>");
  if (a.files.empty()) {
    ctx.err().print("请指定要下载的文件，使用 --files 参数，详见 -h\n");
    return;
  }
  const fs::path dir = a.local_dir.empty() ? fs::path(".") : fs::path(a.local_dir);
  {
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
      throw Error(fmt::format("本地下载目录 {} 不是目录", dir.string()));
  }
  const auto& c = ctx.client();
  const std::string ref = a.git_ref.empty() ? "HEAD" : a.git_ref;
  Walk w;
  walk(w, c, a.files, ref, a.concurrency);

  std::vector<DownloadItem> items;
  {
    std::vector<bool> seen;
    std::set<std::string> seen_odd;
    for (auto& it : w.items) {
      if (it.odd.empty()) {
        if (seen.size() <= it.node) seen.resize(it.node + 1);
        if (seen[it.node]) continue;
        seen[it.node] = true;
      } else if (!seen_odd.insert(it.odd).second) {
        continue;
      }
      if (!inc.empty() || !exc.empty()) {
        const std::string path = w.path_of(it);
        if (!inc.empty() && std::none_of(inc.begin(), inc.end(), [&](const auto& g) { return g.matches(path, true); }))
          continue;
        if (std::any_of(exc.begin(), exc.end(), [&](const auto& g) { return g.matches(path, true); })) continue;
      }
      items.push_back(std::move(it));
    }
    w.items.clear();
    w.items.shrink_to_fit();
  }
  if (items.empty()) {
    ctx.err().print("没有找到需要下载的文件\n");
    return;
  }
  check_local_bounds(dir, w, items);
  transfer::LocalFolder folder(dir);
  ctx.err().print("共 {} 个文件待下载\n\n", items.size());

  util::LeftoverSweep sweep;
  std::vector<std::size_t> idx(items.size());
  std::iota(idx.begin(), idx.end(), std::size_t{0});
  std::vector<std::string> failures;
  std::size_t ok = 0;
  {
    transfer::Bars mp(ctx.err(), ctx.err().is_terminal(), false);
    auto outcomes =
        util::map_concurrent(std::move(idx), a.concurrency, [&](std::size_t i) -> std::optional<std::string> {
          auto& item = items[i];
          const std::string path = w.path_of(item);
          std::uint64_t len = item.size > 0 ? static_cast<std::uint64_t>(item.size) : 1;
          auto bar = mp.add(len, path);
          try {
            download_file_task(c, w, item, path, ref, folder, sweep, *bar);
          } catch (const std::exception& e) {
            bar->abandon_with_message(std::string("FAILED: ") + e.what());
            return fmt::format("{}: {}", path, failure_text(e));
          }
          bar->finish_with_message("done");
          return std::nullopt;
        });
    for (auto& o : outcomes) {
      if (!o) failures.push_back("下载任务执行失败: " + util::exception_text(o.error()));
      else if (*o) failures.push_back(**o);
      else ++ok;
    }
  }
  ctx.err().print("\n下载完成：{} 成功，{} 失败\n", ok, failures.size());
  for (const auto& f : failures) ctx.err().print("  ✗ {}\n", f);
  if (!failures.empty()) throw Error(fmt::format("下载过程中有 {} 个失败项", failures.size()));
}

}  // namespace quarn::cli::download
