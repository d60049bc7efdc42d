// api: one request of the caller's choosing, the raw body on standard output.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <utf8proc.h>

#include "api/client/client.h"
#include "api/client/error.h"
#include "api/client/transport.h"
#include "build_info.h"
#include "cli/commands/api/args.h"
#include "cli/handlers.h"
#include "core/context.h"
#include "core/jq.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/text.h"

namespace quarn::cli {

namespace qapi = ::quarn::api;

namespace api_detail {

std::string trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// True for a letter, a colon and then either slash, such as C:/Users; a bare "C:" is too short to
// count.
bool is_drive_path(std::string_view p) {
  if (p.size() < 3) return false;
  unsigned char c = p[0];
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return letter && p[1] == ':' && (p[2] == '/' || p[2] == '\\');
}

// Replaces from left to right. The search resumes after the inserted text, so a replacement that
// contains the pattern is not expanded again. The pattern must not be empty, since an empty one
// matches at every position.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

// With repo "acme/tools", {repo} becomes "acme/tools" and {owner} becomes "acme". A repo without a
// slash serves whole as the owner. A brace still open after both passes is an error, so a mistyped
// placeholder stops here and is not sent.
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

// Leading slashes are dropped before one is put back, so "/user" and "user" give the same URL. The
// base is joined as it stands and is expected to have no trailing slash.
std::string build_url(const std::string& base, std::string_view path) {
  if (is_absolute_url(path)) return std::string(path);
  while (path.starts_with("/")) path.remove_prefix(1);
  return base + "/" + std::string(path);
}

// scheme://host:port of a URL, lower-cased, with the scheme's default port
// made explicit; none when the text has no authority.
std::optional<std::string> url_origin(std::string_view url) {
  auto sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  std::string scheme(url.substr(0, sep));
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view rest = url.substr(sep + 3);
  // The authority ends at the first slash, question mark, hash or backslash, so that an @ or a
  // colon in the path or query is not taken for user info or a port.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  // User info is cut at the last @, leaving just host and port to compare.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string host;
  std::string port;
  // A bracketed IPv6 host has colons of its own, so the port is looked for only after the closing
  // bracket.
  if (authority.starts_with("[")) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = std::string(authority.substr(0, close + 1));
    auto after = authority.substr(close + 1);
    if (after.starts_with(":")) port = std::string(after.substr(1));
  } else {
    auto colon = authority.rfind(':');
    host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = std::string(authority.substr(colon + 1));
  }
  for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (host.ends_with(".")) host.pop_back();
  if (host.empty()) return std::nullopt;
  if (port.empty()) port = scheme == "https" ? "443" : scheme == "http" ? "80" : "";
  return scheme + "://" + host + ":" + port;
}

// Two URLs without a readable origin do not match each other: both must parse. Ports are compared
// as text, so "0443" differs from "443" and counts as another origin.
bool same_origin(std::string_view a, std::string_view b) {
  auto oa = url_origin(a), ob = url_origin(b);
  return oa && ob && *oa == *ob;
}

// Gives -F values their JSON type by trying the three literals, then an integer, then a double,
// and falling back to the text itself. "42" and "+42" become the integer 42, "1.5" a double, and
// "12abc" stays a string.
json::Value typed_field_value(const std::string& text) {
  if (text == "true") return json::Value(true);
  if (text == "false") return json::Value(false);
  if (text == "null") return json::Value(nullptr);
  // An optional sign, then digits only; from_chars takes "-" but not "+".
  std::string_view s = text;
  if (s.starts_with("+")) {
    s.remove_prefix(1);
    // Without this check "+-5" would lose its plus and be read as -5; it stays a string.
    if (s.starts_with("+") || s.starts_with("-")) return json::Value(text);
  }
  if (!s.empty()) {
    int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed: for "1.5" the integer parse stops at the dot and the double
    // parse takes over. An integer beyond 64 bits, such as 9223372036854775808, also falls through
    // and becomes a double.
    if (ec == std::errc() && p == s.data() + s.size()) return json::Value(v);
    double d = 0;
    auto [q, ec2] = std::from_chars(s.data(), s.data() + s.size(), d);
    // from_chars accepts "inf" and "nan", which JSON cannot express, so values that are not finite
    // stay strings.
    if (ec2 == std::errc() && q == s.data() + s.size() && std::isfinite(d)) return json::Value(d);
  }
  return json::Value(text);
}

// Splits at the first equals sign, so "a=b=c" gives the key "a" and the value "b=c". Nothing is
// trimmed, and an empty value is allowed.
std::pair<std::string, std::string> split_field(const std::string& text) {
  auto eq = text.find('=');
  if (eq == std::string::npos) throw Error(fmt::format("非法字段（应为 `K=V`）：{}", text));
  return {text.substr(0, eq), text.substr(eq + 1)};
}

// Splits at the first colon, so a value may hold colons itself; both sides are trimmed.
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
  // next_code_point moves i forward, which is why the loop header has no step.
  for (std::size_t i = 0; i < raw.size();) {
    char32_t cp = util::next_code_point(raw, i);
    util::append_utf8(up, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp))));
  }
  return up;
}

// Validates after upper-casing, so "get" is accepted and returned as "GET". Bytes of characters
// that remain outside ASCII fail the token test, as does an empty method.
std::string parse_method(const std::string& raw) {
  std::string up = upper_case(raw);
  bool ok = !up.empty();
  for (unsigned char c : up) ok = ok && is_token_char(c);
  if (!ok) throw Error(fmt::format("非法 HTTP method：{}", up), {"invalid HTTP method"});
  return up;
}

}  // namespace api_detail

namespace {

using namespace api_detail;

std::string read_stdin_bytes() {
  // The stream buffer iterators take each byte as it is, whitespace included. Reaching the end is
  // no failure; only bad() is, and empty input gives an empty string.
  std::string data{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  if (std::cin.bad()) throw Error("读取标准输入失败");
  return data;
}

void write_stdout(std::string_view bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
    throw Error("写入 stdout 失败");
  // Flushing here brings out a write error that buffering had hidden, such as a full disk, while
  // it can still be reported.
  if (std::fflush(stdout) != 0) throw Error("写入 stdout 失败");
}

// Has no case for an array, which would come out as "object"; paginate calls it only once is_array
// has failed.
std::string_view kind_name(const json::Value& v) {
  if (v.is_null()) return "null";
  if (v.is_bool()) return "bool";
  if (v.is_number()) return "number";
  if (v.is_string()) return "string";
  return "object";
}

// One send, no retry and no status check. The bearer token goes only to the
// API's own origin: an absolute URL on another host is sent through the plain
// client, with the media type but without the Authorization header.
qapi::Response send(const qapi::ApiClient& client, const std::string& method, const std::string& url,
                   const std::vector<std::pair<std::string, std::string>>& headers,
                   const std::optional<std::string>& body) {
  // Decides both which client sends the request and whether the Accept header has to be added
  // here.
  bool own_origin = !is_absolute_url(url) || same_origin(url, client.base_url);
  qapi::Request req;
  req.method = method;
  req.url = url;
  req.headers = headers;
  if (!own_origin && !qapi::find_header(req.headers, "Accept"))
    req.headers.emplace_back("Accept", std::string(qapi::kMediaType));
  if (body) {
    req.headers.emplace_back("Content-Type", "application/json");
    req.body = *body;
  }
  try {
    return own_origin ? client.client.send(req) : client.raw_client.send(req);
  } catch (const qapi::TransportError& e) {
    // A transport failure leaves as an ApiError, so callers need not know the transport's own
    // exception type.
    throw qapi::ApiError::network(e);
  }
}

// Requests pages of 100 from page 1 and moves their elements into one array until a page is short.
// A listing of 250 takes three requests; one of 200 also takes three, the last coming back empty.
// An error on any page discards what was gathered.
json::Value paginate(const qapi::ApiClient& client, const std::string& url,
                     const std::vector<std::pair<std::string, std::string>>& headers,
                     const std::optional<std::string>& body) {
  json::Array all;
  for (uint32_t page = 1;; ++page) {
    // A URL that already has a query is extended with "&", so "?state=open" becomes
    // "?state=open&page=1&page_size=100".
    std::string page_url =
        fmt::format("{}{}page={}&page_size={}", url, url.find('?') != std::string::npos ? "&" : "?", page, 100);
    auto resp = send(client, "GET", page_url, headers, body);
    auto trace = qapi::extract_trace_id(resp);
    if (resp.status < 200 || resp.status > 299)
      throw Error(fmt::format("--paginate 在 page={} 收到 HTTP {}：{}{}", page, resp.status,
                              resp.text(), trace ? "\ntrace_id: " + *trace : std::string()));
    // Declared outside the try so that only parse errors are wrapped below; the error for a
    // non-array page keeps its own message.
    json::Value v;
    try {
      v = json::parse(resp.body);
    } catch (const std::exception& e) {
      throw Error::wrap("--paginate 需要每页响应为 JSON array", e);
    }
    if (!v.is_array())
      throw Error(fmt::format("--paginate 仅支持 JSON array 响应；page={} 收到非 array（{}）", page, kind_name(v)));
    auto& items = v.as_array();
    std::size_t n = items.size();
    for (auto& item : items) all.push_back(std::move(item));
    if (n < 100) break;
    // Checked before the increment, which would otherwise wrap to page 0 and start the listing
    // over.
    if (page == std::numeric_limits<uint32_t>::max()) throw Error("page 计数器溢出（请减少 --paginate 范围）");
  }
  return json::Value(std::move(all));
}

}  // namespace

// Checks the path, builds the URL, body, method and headers, and only then sends, so a bad
// argument fails before any request leaves. Output is collected in out_bytes and written once at
// the end, so a failed page walk or filter leaves standard output empty.
void run_api_command(core::Context& ctx, const api::ApiArgs& args) {
  const qapi::ApiClient& client = ctx.client();

  if (is_drive_path(args.path))
    throw Error(fmt::format(
        "path `{}` 看起来被 Git Bash（MSYS）转换成了 Windows 路径。\n请改用完整 URL（如 https://api.{}/user），"
        "或设置环境变量 MSYS_NO_PATHCONV=1 后重试。",
        args.path, ::quarn::build::default_domain));

  std::string path = substitute_placeholders(args.path, client.repo);
  std::string url = build_url(client.base_url, path);

  std::optional<std::string> body;
  bool has_fields = !args.raw_field.empty() || !args.field.empty();
  if (has_fields && args.input) throw Error("--input 不能与 -f / -F 同时使用");
  if (args.input && *args.input == "-") {
    try {
      body = read_stdin_bytes();
    } catch (const std::exception& e) {
      throw Error::wrap("从 stdin 读 body 失败", e);
    }
  } else if (args.input) {
    try {
      auto data = util::read_file(*args.input);
      // Thrown inside the try so that a missing file gets the same outer message as other read
      // errors, with this text as its cause.
      if (!data) throw Error("No such file or directory (os error 2)");
      body = std::move(*data);
    } catch (const Error& e) {
      // The cause is the operating system's text alone; read_file's own
      // message would repeat the path.
      throw Error(fmt::format("读 body 文件失败：{}", *args.input),
                  {e.causes().empty() ? e.message() : e.causes().front()});
    }
  } else if (has_fields) {
    json::Object obj;
    for (auto& f : args.raw_field) {
      auto [k, v] = split_field(f);
      obj[k] = json::Value(v);
    }
    // Typed fields are set after the raw ones, so with -f n=1 -F n=2 the body is {"n":2}, whatever
    // their order on the command line.
    for (auto& f : args.field) {
      auto [k, v] = split_field(f);
      obj[k] = typed_field_value(v);
    }
    obj.sort_keys();
    body = json::write_compact(json::Value(std::move(obj)));
  }

  // What counts is that a body exists, not that it has content: empty standard input still makes
  // the default POST.
  std::string method = args.method ? parse_method(*args.method) : (body ? "POST" : "GET");

  std::vector<std::pair<std::string, std::string>> headers;
  for (auto& h : args.header) headers.push_back(parse_api_header(h));

  // The command's own --jq wins over the one held by the context.
  std::optional<std::string> jq = args.jq ? args.jq : ctx.jq();

  std::string out_bytes;
  // Stays true for --paginate, where a status outside 200 to 299 throws inside paginate.
  bool success = true;
  // Set on both paths whenever jq is set, which is what allows the dereference at the filter step.
  std::optional<json::Value> value;
  if (args.paginate) {
    if (method != "GET") throw Error(fmt::format("--paginate 仅支持 GET 请求（当前 method: {}）", method));
    value = paginate(client, url, headers, body);
    if (!jq) out_bytes = json::write_compact(*value);
  } else {
    auto resp = send(client, method, url, headers, body);
    auto trace = qapi::extract_trace_id(resp);
    success = resp.status >= 200 && resp.status <= 299;
    if (!success && trace) {
      // The trace id goes to standard error, so standard output carries nothing but the response
      // or its filtered form.
      std::fputs(fmt::format("trace_id: {}\n", *trace).c_str(), stderr);
      std::fflush(stderr);
    }
    if (jq) {
      try {
        value = json::parse(resp.body);
      } catch (const std::exception& e) {
        throw Error::wrap("--jq 需要响应是合法 JSON", e);
      }
    } else {
      out_bytes = std::move(resp.body);
    }
  }

  if (jq) {
    // A string result is printed bare, without JSON quotes, so that it can be used directly in a
    // shell.
    json::Value result = core::apply_jq(*value, *jq);
    // write_pretty ends with the newline itself.
    out_bytes = result.is_string() ? result.as_string() + "\n" : json::write_pretty(result);
  }
  write_stdout(out_bytes);
  // Raised after the write, so the body of an error response is still shown before the command
  // exits with 1.
  if (!success) throw ExitStatus{1};
}

}  // namespace quarn::cli
