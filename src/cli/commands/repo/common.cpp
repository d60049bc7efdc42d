// What the repo commands share: the local git runner and template files.
#include "cli/commands/repo/common.h"

#include <fmt/format.h>

#include <array>

#include "api/client/error.h"
#include "api/ops/git.h"
#include "core/config.h"
#include "util/error.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::cli::repo {

namespace {

std::string trimmed_text(const std::string& bytes) {
  return std::string(util::trim_unicode_space(util::repair_utf8(bytes)));
}

// The innermost text beneath a start failure (the operating system's).
std::string start_cause(const Error& e) { return e.causes().empty() ? e.message() : e.causes().back(); }

}  // namespace

void run_git_command(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  util::SpawnOptions o;
  o.argv.reserve(args.size() + 1);
  o.argv.push_back("git");
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.cwd = dir.string();
  o.stdin_null = true;
  o.env_set = {{"GIT_TERMINAL_PROMPT", "0"}};
  util::ProcessResult r;
  try {
    r = util::run_process(o);
  } catch (const Error& e) {
    throw Error(fmt::format("执行 git {} 失败：{}", args.empty() ? "" : args.front(), start_cause(e)));
  }
  if (!r.ok()) {
    std::string joined;
    for (const auto& a : args) {
      if (!joined.empty()) joined += ' ';
      joined += a;
    }
    throw Error(fmt::format("git {} 退出码 {}：{}", joined, r.signaled ? -1 : r.status, trimmed_text(r.err)));
  }
}

std::string last_segment(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

const TemplateKindInfo& template_kind_info(TemplateKind kind) {
  static const TemplateKindInfo gitignore{".gitignore", "gitignore_repo", core::DEFAULT_GITIGNORE_REPO};
  static const TemplateKindInfo license{".txt", "license_repo", core::DEFAULT_LICENSE_REPO};
  return kind == TemplateKind::Gitignore ? gitignore : license;
}

std::string resolve_template_repo(TemplateKind kind, const std::optional<std::string>& repo_option,
                                  const core::Config& config) {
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
  if (t.ends_with(suffix)) t.remove_suffix(suffix.size());
  return std::string(t);
}

std::string debug_type(const std::optional<std::string>& type) {
  if (!type) return "None";
  std::string quoted;
  for (char c : *type) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return fmt::format("Some(\"{}\")", quoted);
}

std::string decode_base64_content(std::string_view text) {
  static constexpr auto table = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
    return t;
  }();
  std::string compact;
  compact.reserve(text.size());
  for (char c : text)
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t' && c != '\f' && c != '\v') compact += c;
  auto fail = [](std::string why) -> Error { return Error(fmt::format("base64 解码失败：{}", why)); };
  if (compact.size() % 4 != 0) throw fail(fmt::format("invalid length {}", compact.size()));
  std::string out;
  out.reserve(compact.size() / 4 * 3);
  for (std::size_t i = 0; i < compact.size(); i += 4) {
    const bool last = i + 4 == compact.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      unsigned char c = static_cast<unsigned char>(compact[i + k]);
      if (c == '=' && last && k >= 2) {
        ++pad;
        v[k] = 0;
        continue;
      }
      if (pad > 0 || table[c] < 0) throw fail(fmt::format("invalid byte {}, offset {}", int(c), i + k));
      v[k] = table[c];
    }
    std::uint32_t n =
        (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) | (std::uint32_t(v[2]) << 6) | std::uint32_t(v[3]);
    // Canonical form: the bits beneath the padding are zero.
    if ((pad == 1 && (n & 0xFF) != 0) || (pad == 2 && (n & 0xFFFF) != 0))
      throw fail(fmt::format("invalid last symbol {}, offset {}", int(compact[i + 3 - pad]), i + 3 - pad));
    out += static_cast<char>((n >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

std::string decode_template_text(const std::optional<std::string>& content) {
  std::string bytes = decode_base64_content(content.value_or(""));
  if (!util::is_valid_utf8(bytes)) {
    // The first byte where the text stops being UTF-8.
    std::size_t i = 0;
    while (i < bytes.size()) {
      std::size_t at = i;
      char32_t cp = util::next_code_point(bytes, i);
      if (cp == util::kReplacementChar && bytes.compare(at, 3, "\xEF\xBF\xBD") != 0) {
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
  const std::string stem = template_stem(name, suffix);
  const std::string path = fmt::format("{}/{}{}", templates_dir, stem, suffix);
  const std::string missing = fmt::format("模板 `{}` 在 {} 中不存在", stem, template_repo);
  api::Content content;
  try {
    content = api::get_content(client, template_repo, path, api::GetContentQuery{});
  } catch (const api::ApiError& e) {
    if (e.is(api::ApiError::Kind::NotFound)) throw Error(missing);
    throw;
  }
  if (content.type == "empty") throw Error(missing);
  if (content.type != "blob") throw Error(fmt::format("路径 `{}` 不是文件（type={}）", path, debug_type(content.type)));
  return decode_template_text(content.content);
}

}  // namespace quarn::cli::repo
