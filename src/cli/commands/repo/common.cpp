// What the repo commands share: the local git runner and template files.
#include "cli/commands/repo/common.h"
#include "core/git.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "api/client/error.h"
#include "api/ops/git.h"
#include "core/config.h"
#include "core/context.h"
#include "core/output.h"
#include "json/reader.h"
#include "util/base64.h"
#include "util/error.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::cli::repo {

namespace {

// Runs local git for the repo commands and lists, shows and fetches template files kept in a
// template repository. The template commands settle which repository to use, request a path
// through the API, check the content type, and decode base64 into UTF-8 text. Listing and viewing
// answer a missing path with hints and a normal return, whereas the fetch function throws. Results
// go to standard output; hints and counts go to the error stream.
std::string trimmed_text(const std::string& bytes) {
  return std::string(util::trim_unicode_space(util::repair_utf8(bytes)));
}

// The innermost text beneath a start failure (the operating system's).
std::string start_cause(const Error& e) { return e.causes().empty() ? e.message() : e.causes().back(); }

}  // namespace

void run_git_command(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  util::SpawnOptions o = core::git_in_own_folder(dir, args);
  util::ProcessResult r;
  try {
    r = util::run_process(o);
  } catch (const Error& e) {
    // A start failure names only the subcommand, with the innermost cause, because the remaining
    // arguments have no bearing on it.
    throw Error(fmt::format("执行 git {} 失败：{}", args.empty() ? "" : args.front(), start_cause(e)));
  }
  if (!r.ok()) {
    std::string joined;
    // Joined for the message only: {"commit", "-m", "x"} reads "commit -m x". Nothing is quoted,
    // so an argument containing spaces cannot be told from several.
    for (const auto& a : args) {
      if (!joined.empty()) joined += ' ';
      joined += a;
    }
    // Git's stderr may hold arbitrary bytes, so it is repaired to UTF-8 and trimmed before it
    // enters the message.
    throw Error(fmt::format("git {} 退出码 {}：{}", joined, r.signaled ? -1 : r.status, trimmed_text(r.err)));
  }
}

// "org/repo" gives "repo", "repo" gives itself, and a path ending in "/" gives an empty string.
std::string last_segment(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

const TemplateKindInfo& template_kind_info(TemplateKind kind) {
  // Function-local statics, so the returned reference stays valid after the call and callers may
  // keep it.
  static const TemplateKindInfo gitignore{".gitignore", "gitignore_repo", core::DEFAULT_GITIGNORE_REPO};
  static const TemplateKindInfo license{".txt", "license_repo", core::DEFAULT_LICENSE_REPO};
  return kind == TemplateKind::Gitignore ? gitignore : license;
}

std::string resolve_template_repo(TemplateKind kind, const std::optional<std::string>& repo_option,
                                  const core::Config& config) {
  // Presence decides, not content: an option given as an empty string still wins over the
  // configuration.
  if (repo_option) return *repo_option;
  if (config.templates) {
    const auto& value =
        kind == TemplateKind::Gitignore ? config.templates->gitignore_repo : config.templates->license_repo;
    if (value) return *value;
  }
  return std::string(template_kind_info(kind).default_repo);
}

std::string template_stem(std::string_view name, std::string_view suffix) {
  auto t = util::trim_unicode_space(name);
  // Trimming comes first, or a trailing blank would hide the suffix: " Node.gitignore " becomes
  // "Node". The match is case-sensitive, and a name that is just the suffix becomes empty.
  if (t.ends_with(suffix)) t.remove_suffix(suffix.size());
  return std::string(t);
}

std::string debug_type(const std::optional<std::string>& type) {
  if (!type) return "None";
  std::string quoted;
  // Quotes and backslashes are escaped, so the value a"b is shown as Some("a\"b").
  for (char c : *type) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return fmt::format("Some(\"{}\")", quoted);
}

std::string decode_base64_content(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text)
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t' && c != '\f' && c != '\v') compact += c;
  // The decoder sees only the compacted text, so the length and offsets in the messages below
  // count characters without the dropped blanks.
  auto decoded = util::base64_decode(compact, /*canonical=*/true);
  if (!decoded.fault) return std::move(decoded.bytes);
  const util::Base64Fault& f = *decoded.fault;
  std::string why;
  switch (f.kind) {
    case util::Base64Fault::Kind::Length: why = fmt::format("invalid length {}", compact.size()); break;
    case util::Base64Fault::Kind::Byte: why = fmt::format("invalid byte {}, offset {}", int(f.byte), f.offset); break;
    case util::Base64Fault::Kind::LastSymbol:
      why = fmt::format("invalid last symbol {}, offset {}", int(f.byte), f.offset);
      break;
  }
  throw Error(fmt::format("base64 解码失败：{}", why));
}

std::string decode_template_text(const std::optional<std::string>& content) {
  std::string bytes = decode_base64_content(content.value_or(""));
  if (!util::is_valid_utf8(bytes)) {
    // The first byte where the text stops being UTF-8.
    std::size_t i = 0;
    while (i < bytes.size()) {
      std::size_t at = i;
      char32_t cp = util::next_code_point(bytes, i);
      // A replacement character signals bad input only if the source bytes are not its own
      // encoding; text may legitimately contain U+FFFD. For bytes 61 62 FF the scan stops with at
      // = 2, and the message reports index 2.
      if (cp == util::kReplacementChar && bytes.compare(at, 3, "\xEF\xBF\xBD") != 0) {
        // next_code_point has already moved i on, so it is set back to where the bad sequence
        // starts.
        i = at;
        break;
      }
    }
    throw Error(fmt::format("UTF-8 解码失败：invalid utf-8 sequence from index {}", i));
  }
  return bytes;
}

std::string fetch_repo_template_file(const api::ApiClient& client, std::string_view template_repo,
                                     std::string_view templates_dir, std::string_view name, std::string_view suffix) {
  // The suffix is stripped and then added again, so "MIT" and "MIT.txt" lead to the same path.
  const std::string stem = template_stem(name, suffix);
  const std::string path = fmt::format("{}/{}{}", templates_dir, stem, suffix);
  const std::string missing = fmt::format("模板 `{}` 在 {} 中不存在", stem, template_repo);
  api::Content content;
  try {
    content = api::get_content(client, template_repo, path, api::GetContentQuery{});
  } catch (const api::ApiError& e) {
    // Only a missing file gets the template wording; other API errors, such as a refused request,
    // pass through unchanged.
    if (e.is(api::ApiError::Kind::NotFound)) throw Error(missing);
    throw;
  }
  if (content.type == "empty") throw Error(missing);
  if (content.type != "blob") throw Error(fmt::format("路径 `{}` 不是文件（type={}）", path, debug_type(content.type)));
  return decode_template_text(content.content);
}

namespace {

constexpr const char* kTemplatesDir = "templates";
// Spells out the directory held in kTemplatesDir; if one changes, so must the other.
constexpr const char* kMetadataPath = "templates/.metadata.json";

bool is_gitignore(TemplateKind k) { return k == TemplateKind::Gitignore; }

void print_repo_hint(const core::Context& ctx, TemplateKind kind, const std::string& repo) {
  ctx.err().print("如需自定义仓库，在 ~/.quarn/config.toml 加：\n");
  ctx.err().print("[templates]\n");
  ctx.err().print("{} = \"{}\"  # 或换成你自己的仓库 path\n", template_kind_info(kind).config_key, repo);
  if (is_gitignore(kind))
    ctx.err().print("仓库内 `templates/` 目录放 Name.gitignore 文件即可（如 templates/Node.gitignore）\n");
  else ctx.err().print("仓库内 `templates/` 目录放 <SPDX-ID>.txt 文件即可（如 templates/MIT.txt）\n");
}

api::GetContentQuery ref_query(const std::optional<std::string>& ref) {
  api::GetContentQuery q;
  q.ref = ref;
  return q;
}

// Keeps files only, so a directory named like a template is skipped, as is an entry without a type
// or name. With suffix ".txt", "MIT.txt" yields "MIT".
std::vector<std::string> template_names(const std::vector<api::TreeEntry>& entries, std::string_view suffix) {
  std::vector<std::string> names;
  for (const auto& e : entries) {
    if (e.type != "blob" || !e.name || !e.name->ends_with(suffix)) continue;
    names.push_back(e.name->substr(0, e.name->size() - suffix.size()));
  }
  return names;
}

std::set<std::string> read_featured_licenses(const api::ApiClient& client, const std::string& repo,
                                             const std::optional<std::string>& ref) {
  auto content = api::get_content(client, repo, kMetadataPath, ref_query(ref));
  if (content.type != "blob")
    throw Error(fmt::format("`{}` 路径返回 type={}（非 blob）", kMetadataPath, debug_type(content.type)));
  std::string bytes = decode_base64_content(content.content.value_or(""));
  json::Value doc;
  try {
    doc = json::parse(bytes);
  } catch (const std::exception& e) {
    throw Error(fmt::format("JSON 解析失败：{}", e.what()));
  }
  const json::Value* list = doc.is_object() ? doc.find("licenses") : nullptr;
  if (!list || !list->is_array()) throw Error(fmt::format("`{}` 缺少 `licenses` 数组字段", kMetadataPath));
  std::set<std::string> featured;
  for (const auto& item : list->as_array()) {
    if (!item.is_object()) continue;
    const auto* id = item.find("spdx_id");
    const auto* f = item.find("featured");
    if (id && id->is_string() && f && f->is_bool() && f->as_bool()) featured.insert(id->as_string());
  }
  return featured;
}

}  // namespace

// Gathers names, sorts them, optionally filters them, then prints. A missing directory, an empty
// repository or no matching file ends early with a warning and a normal return, not an error.
void run_template_list(const core::Context& ctx, TemplateKind kind, const TemplateListArgs& a) {
  const auto& info = template_kind_info(kind);
  const std::string repo = resolve_template_repo(kind, a.repo, ctx.config());
  const auto& client = ctx.client();
  // JSON mode: a list that ends early is still a list.
  auto end_empty = [&] {
    if (ctx.json()) core::print_json(ctx, json::Value(json::Array{}));
  };
  api::Content dir;
  try {
    dir = api::get_content(client, repo, kTemplatesDir, ref_query(a.git_ref));
  } catch (const api::ApiError& e) {
    if (!e.is(api::ApiError::Kind::NotFound)) throw;
    ctx.err().print("⚠ 模板仓库 {} 尚未 seed 数据（或 `{}/` 目录不存在）\n", repo, kTemplatesDir);
    print_repo_hint(ctx, kind, repo);
    return end_empty();
  }
  if (dir.type == "empty") {
    ctx.err().print("⚠ 模板仓库 {} 的 `{}/` 目录为空（或仓库尚未 seed 数据）\n", repo, kTemplatesDir);
    print_repo_hint(ctx, kind, repo);
    return end_empty();
  }
  auto names = template_names(dir.entries.value_or(std::vector<api::TreeEntry>{}), info.suffix);
  // Plain string order, so capitals sort before lower-case letters. The later filter keeps this
  // order.
  std::sort(names.begin(), names.end());
  if (names.empty()) {
    ctx.err().print("⚠ 模板仓库 {} 内没有找到 `{}` 结尾的文件\n", repo, info.suffix);
    print_repo_hint(ctx, kind, repo);
    return end_empty();
  }
  // Taken before filtering so that the summary can tell how many names were dropped.
  const std::size_t before = names.size();
  if (!is_gitignore(kind) && a.featured) {
    std::optional<std::set<std::string>> featured;
    try {
      // If this throws, featured stays unset and the full list is shown. A successful read with no
      // featured entry is different: it filters out every name.
      featured = read_featured_licenses(client, repo, a.git_ref);
    } catch (const Error& e) {
      ctx.err().print("⚠ `{}` 读取失败，--featured 已 fallback 为列出全部：{}\n", kMetadataPath, e.chain());
    }
    if (featured) {
      std::erase_if(names, [&](const std::string& n) { return !featured->contains(n); });
      if (names.empty()) {
        ctx.err().print("⚠ `.metadata.json` 内 featured == true 的项与 `{}/` 实际文件无交集\n", kTemplatesDir);
        return end_empty();
      }
    }
  }
  if (ctx.json()) {
    core::print_json(ctx, json::to_value(names));
    return;
  }
  if (is_gitignore(kind)) {
    ctx.err().print("来源：{}  共 {} 个模板\n", repo, names.size());
  } else {
    // The note appears only if the filter removed something: 5 names left of 40 give "5/40".
    std::string suffix =
        names.size() < before ? fmt::format("（featured 过滤后 {}/{}）", names.size(), before) : std::string();
    ctx.err().print("来源：{}  共 {} 个 license{}\n", repo, names.size(), suffix);
  }
  // Names alone reach standard output, one per line, so the list can be piped without the summary
  // line.
  for (const auto& n : names) ctx.out().print("{}\n", n);
}

void run_template_view(const core::Context& ctx, TemplateKind kind, const TemplateViewArgs& a) {
  const auto& info = template_kind_info(kind);
  const bool gi = is_gitignore(kind);
  const std::string stem = template_stem(a.name, info.suffix);
  // Only a blank name is refused. ".gitignore" also leaves an empty stem, but it goes on to the
  // path "templates/.gitignore".
  if (stem.empty() && util::trim_unicode_space(a.name).empty())
    throw Error(gi ? "模板名不能为空" : "license 名不能为空");
  const std::string repo = resolve_template_repo(kind, a.repo, ctx.config());
  const std::string path = fmt::format("{}/{}{}", kTemplatesDir, stem, info.suffix);
  // Opens the page without asking the API whether the file exists. The URL must name a ref, so
  // "main" is used when none was given, while the request below leaves the ref unset.
  if (a.web) {
    auto url = fmt::format("https://{}/{}/-/blob/{}/{}", ctx.domain(), repo, a.git_ref.value_or("main"), path);
    ctx.err().print("正在打开 {}\n", url);
    ctx.open_in_browser(url);
    return;
  }
  const auto& client = ctx.client();
  auto list_hint = [&] {
    ctx.err().print(gi ? "⚠ 用 `quarnctl repo gitignore list` 查看可用模板\n"
                       : "⚠ 用 `quarnctl repo license list` 查看可用 license\n");
  };
  const char* what = gi ? "模板" : "license";
  api::Content content;
  try {
    content = api::get_content(client, repo, path, ref_query(a.git_ref));
  } catch (const api::ApiError& e) {
    if (!e.is(api::ApiError::Kind::NotFound)) throw;
    ctx.err().print("⚠ {} {} 在 {} 中不存在\n", what, stem, repo);
    return list_hint();
  }
  if (content.type == "empty") {
    ctx.err().print("⚠ {} {} 在 {} 中不存在（或仓库尚未 seed 数据）\n", what, stem, repo);
    return list_hint();
  }
  if (content.type != "blob") throw Error(fmt::format("路径 `{}` 不是文件（type={}）", path, debug_type(content.type)));
  // Decoded before the output mode is chosen, so bad base64 or UTF-8 fails in JSON mode as well.
  std::string text = decode_template_text(content.content);
  if (ctx.json()) {
    json::Object o;
    o.insert_or_assign("content", json::Value(text));
    o.insert_or_assign(gi ? "name" : "spdx_id", json::Value(stem));
    o.insert_or_assign("path", json::Value(path));
    o.insert_or_assign("repo", json::Value(repo));
    core::print_json(ctx, json::Value(std::move(o)));
    return;
  }
  // A newline is added only if the text does not end in one, so an empty template prints a single
  // newline. The JSON form above carries the text unaltered.
  ctx.out().print("{}{}", text, text.ends_with('\n') ? "" : "\n");
}

}  // namespace quarn::cli::repo
