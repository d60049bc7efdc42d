// quarnctl api: one request of the caller's choosing, the raw body on
// standard output.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <utf8proc.h>

#include "api/client/client.h"
#include "api/client/error.h"
#include "api/client/origin.h"
#include "api/client/pagination.h"
#include "api/client/special.h"
#include "api/client/transport.h"
#include "build_info.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/jq.h"
#include "core/output.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "util/error.h"
#include "util/io.h"
#include "util/text.h"

namespace quarn::cli {
namespace {

using namespace defs;

struct ApiArgs {
  std::string path;
  std::optional<std::string> method;
  std::vector<std::string> header;
  std::vector<std::string> raw_field;
  std::vector<std::string> field;
  std::optional<std::string> input;
  std::optional<std::string> jq;
  bool paginate = false;
};

std::string trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return std::string(s);
}

bool is_drive_path(std::string_view p) {
  if (p.size() < 3) return false;
  unsigned char c = p[0];
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return letter && p[1] == ':' && (p[2] == '/' || p[2] == '\\');
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

std::string substitute_placeholders(const std::string& path, const std::string& repo) {
  if (path.find('{') == std::string::npos) return path;
  std::string owner = repo.substr(0, repo.find('/'));
  std::string out = replace_all(path, "{repo}", repo);
  out = replace_all(std::move(out), "{owner}", owner);
  if (out.find('{') != std::string::npos)
    throw Error(fmt::format("path 中含未替换的模板变量（仅支持 {{owner}} / {{repo}}）：{}", out));
  return out;
}

bool is_absolute_url(std::string_view p) { return p.starts_with("http://") || p.starts_with("https://"); }

// The free-form request is this command's feature: a path is taken below the
// API base, a full URL as it is.
std::string build_url(const std::string& base, std::string_view path) {
  if (is_absolute_url(path)) return std::string(path);
  while (path.starts_with("/")) path.remove_prefix(1);
  return base + "/" + std::string(path);
}

json::Value typed_field_value(const std::string& text) {
  if (text == "true") return json::Value(true);
  if (text == "false") return json::Value(false);
  if (text == "null") return json::Value(nullptr);
  // An optional sign, then digits only; from_chars takes "-" but not "+".
  std::string_view s = text;
  if (s.starts_with("+")) {
    s.remove_prefix(1);
    if (s.starts_with("+") || s.starts_with("-")) return json::Value(text);
  }
  if (!s.empty()) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc() && p == s.data() + s.size()) return json::Value(v);
    double d = 0;
    auto [q, ec2] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ec2 == std::errc() && q == s.data() + s.size() && std::isfinite(d)) return json::Value(d);
  }
  return json::Value(text);
}

std::pair<std::string, std::string> split_field(const std::string& text) {
  auto eq = text.find('=');
  if (eq == std::string::npos) throw Error(fmt::format("非法字段（应为 `K=V`）：{}", text));
  return {text.substr(0, eq), text.substr(eq + 1)};
}

std::pair<std::string, std::string> parse_api_header(const std::string& text) {
  auto colon = text.find(':');
  if (colon == std::string::npos) throw Error(fmt::format("非法 header（应为 `K: V`）：{}", text));
  return {trim(text.substr(0, colon)), trim(text.substr(colon + 1))};
}

bool is_token_char(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Upper-cased per character over all of Unicode, so that a refused method
// is shown as it was compared.
std::string upper_case(std::string_view raw) {
  std::string up;
  up.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    char32_t cp = util::next_code_point(raw, i);
    util::append_utf8(up, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp))));
  }
  return up;
}

std::string parse_method(const std::string& raw) {
  std::string up = upper_case(raw);
  bool ok = !up.empty();
  for (unsigned char c : up) ok = ok && is_token_char(c);
  if (!ok) throw Error(fmt::format("非法 HTTP method：{}", up), {"invalid HTTP method"});
  return up;
}

std::string_view kind_name(const json::Value& v) {
  if (v.is_null()) return "null";
  if (v.is_bool()) return "bool";
  if (v.is_number()) return "number";
  if (v.is_string()) return "string";
  return "object";
}

// The request body: --input (a file or "-" for standard input, as bytes), or
// the fields as one sorted compact object, or none.
std::optional<std::string> request_body(Context& ctx, const ApiArgs& a) {
  bool has_fields = !a.raw_field.empty() || !a.field.empty();
  if (has_fields && a.input) throw Error("--input 不能与 -f / -F 同时使用");
  if (a.input) {
    try {
      return read_input(ctx, std::filesystem::path(*a.input), InputKind::Bytes, kRequestInputMax);
    } catch (const Error& e) {
      if (*a.input == "-") throw Error::wrap("从 stdin 读 body 失败", e);
      // The reader's own message names the path already: only its cause follows ours.
      throw Error(fmt::format("读 body 文件失败：{}", *a.input), e.causes());
    }
  }
  if (!has_fields) return std::nullopt;
  // Sorted as they come, a repeated key taking its later value (-F after -f),
  // so many fields cost no search through those before them.
  std::map<std::string, json::Value, std::less<>> fields;
  for (auto& f : a.raw_field) {
    auto [k, v] = split_field(f);
    fields.insert_or_assign(std::move(k), json::Value(std::move(v)));
  }
  for (auto& f : a.field) {
    auto [k, v] = split_field(f);
    fields.insert_or_assign(std::move(k), typed_field_value(v));
  }
  json::Object obj;
  obj.reserve(fields.size());
  for (auto& [k, v] : fields) obj.push_back(k, std::move(v));
  return json::write_compact(json::Value(std::move(obj)));
}

// One send, no retry and no status check. The bearer token goes only to the
// API's own origin: a URL on another origin is sent through the plain client,
// with the media type but without the Authorization header.
api::Response send(const api::ApiClient& client, const std::string& method, const std::string& url,
                   const api::Headers& headers, std::optional<std::string> body) {
  if (api::same_origin(url, client.base_url))
    return api::send_raw_request(client, method, url, headers, std::move(body));
  api::Request req;
  req.method = method;
  req.url = url;
  req.headers = headers;
  if (!api::find_header(req.headers, "Accept")) req.headers.emplace_back("Accept", std::string(api::kMediaType));
  if (body) {
    req.headers.emplace_back("Content-Type", "application/json");
    req.body = std::move(body);
  }
  return api::send_request(client.raw_client, req);
}

// Every page's elements, each held as its compact text (through `filter`
// when there is one: every filter maps an array element by element, so
// filtering each page as it comes is filtering the whole). A page is read an
// element at a time, so neither it nor the walk ever holds parsed values,
// which take some ten times the text. The shared walk bounds what it holds,
// stops at a short page and at a page that repeats any page before it, told
// by the digest of its body.
std::vector<std::string> paginate(const api::ApiClient& client, const std::string& url, const api::Headers& headers,
                                  const std::optional<std::string>& body, const core::JqFilter* filter) {
  return api::walk_pages(
      {.over_bound = "--paginate 合并的响应超过上限 {}（page={}）；请缩小查询范围，或用 page 参数分段获取"},
      [&](std::int64_t page, std::int64_t size) {
        auto resp = send(client, "GET", api::page_url(url, page, size), headers, body);
        auto trace = api::extract_trace_id(resp);
        if (resp.status < 200 || resp.status > 299)
          throw Error(fmt::format("--paginate 在 page={} 收到 HTTP {}：{}{}", page, resp.status, resp.text(),
                                  trace ? "\ntrace_id: " + *trace : std::string()));
        const std::uint64_t digest = api::body_digest(resp.body);
        std::vector<std::string> texts;
        try {
          json::Reader r(resp.body);
          const json::Peek first = r.peek();
          if (first != json::Peek::Array) {
            // Not an array: what it is, as its parsed whole says (a syntax
            // error is the reader's, as for any page).
            const json::Value v = json::parse(resp.body);
            throw Error(
                fmt::format("--paginate 仅支持 JSON array 响应；page={} 收到非 array（{}）", page, kind_name(v)));
          }
          r.begin_array();
          while (r.array_next()) {
            const json::Value e = r.read_value();
            texts.push_back(json::write_compact(filter ? filter->apply_to_element(e) : e));
            texts.back().shrink_to_fit();
          }
          r.finish();
        } catch (const json::JsonError& e) {
          throw Error::wrap("--paginate 需要每页响应为 JSON array", e);
        }
        return api::DigestedPage<std::vector<std::string>>{std::move(texts), digest};
      });
}

// The elements as one compact JSON array, written a piece at a time, each
// let go once written: only the held texts are ever held.
void write_joined(util::Output& out, std::vector<std::string>& items) {
  out.raw("[");
  bool first = true;
  for (auto& t : items) {
    if (!first) out.raw(",");
    first = false;
    out.raw(t);
    std::string().swap(t);
  }
  out.raw("]");
}

// The filtered elements as the filter's pretty array, written as it is made,
// each piece let go once written.
void write_pretty(util::Output& out, std::vector<std::string>& items) {
  core::PrettyArray array(out);
  for (auto& t : items) {
    array.add(json::parse(t));
    std::string().swap(t);
  }
  array.finish();
}

void run(Context& ctx, const ApiArgs& a) {
  const std::optional<std::string> jq = a.jq ? a.jq : ctx.jq();
  // Judged before the request: a POST sent before the filter is refused would
  // be sent again by a user who retries.
  const std::optional<core::JqFilter> filter = jq ? std::optional<core::JqFilter>(*jq) : std::nullopt;
  const api::ApiClient& client = ctx.client();

  if (is_drive_path(a.path))
    throw Error(fmt::format(
        "path `{}` 看起来被 Git Bash（MSYS）转换成了 Windows 路径。\n请改用完整 URL（如 https://api.{}/user），"
        "或设置环境变量 MSYS_NO_PATHCONV=1 后重试。",
        a.path, ::quarn::build::default_domain));

  std::string url = build_url(client.base_url, substitute_placeholders(a.path, client.repo));
  std::optional<std::string> body = request_body(ctx, a);
  std::string method = a.method ? parse_method(*a.method) : (body ? "POST" : "GET");
  api::Headers headers;
  for (auto& h : a.header) headers.push_back(parse_api_header(h));

  if (a.paginate) {
    if (method != "GET") throw Error(fmt::format("--paginate 仅支持 GET 请求（当前 method: {}）", method));
    // The walk ends before anything is written: a walk that fails prints nothing.
    std::vector<std::string> items = paginate(client, url, headers, body, filter ? &*filter : nullptr);
    if (filter) write_pretty(ctx.out(), items);
    else write_joined(ctx.out(), items);
    return;
  }
  auto resp = send(client, method, url, headers, std::move(body));
  auto trace = api::extract_trace_id(resp);
  const bool success = resp.status >= 200 && resp.status <= 299;
  if (!success && trace) ctx.err().print("trace_id: {}\n", *trace);
  if (jq) {
    try {
      // Straight from the text, written as it is made; a malformed answer
      // is refused before anything is written.
      core::write_json_text(ctx.out(), resp.body, jq);
    } catch (const json::JsonError& e) {
      throw Error::wrap("--jq 需要响应是合法 JSON", e);
    }
  } else {
    ctx.out().raw(resp.body);
  }
  if (!success) throw ExitStatus{1};
}

}  // namespace

Command define_api() {
  return Cmd<ApiArgs>(top_level_command("api"), run)
      .arg(&ApiArgs::path,
           pos("path", "path", "API path，以 `/` 开头自动 prepend base URL；含 `{owner}` / `{repo}` 自动替换")
               .required_())
      .arg(&ApiArgs::method, opt("method", "string", "HTTP method（默认有 body 时 POST，否则 GET）").short_('X'))
      .arg(&ApiArgs::header, opt("header", "K: V", "追加 HTTP header（格式 `K: V`，可多次）").short_('H').multiple_())
      .arg(&ApiArgs::raw_field,
           opt("raw-field", "K=V", "表单字段（字符串值；格式 `K=V`，可多次）").short_('f').multiple_())
      .arg(&ApiArgs::field,
           opt("field", "K=V", "表单字段（带类型推断：`true`/`false`/`null`/数字/字符串；格式 `K=V`，可多次）")
               .short_('F')
               .multiple_())
      .arg(&ApiArgs::input, opt("input", "file", "请求 body 来源（文件路径，或 `-` 从 stdin 读）"))
      .arg(&ApiArgs::jq,
           opt("jq", "expr",
               "使用 mini-jq 筛选 JSON 字段；支持字段路径、多字段与 `[]` 数组遍历。 复杂表达式请 pipe 到外部 `jq`。")
               .shadows_global_())
      .arg(&ApiArgs::paginate,
           flag("paginate",
                "自动翻页（page=1,2,…，每页 100），合并 JSON array 响应为一个大 array； 响应非 array 时报错"));
}

}  // namespace quarn::cli
