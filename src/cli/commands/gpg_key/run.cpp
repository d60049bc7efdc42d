// gpg-key group: list, add and delete the signed-in user's GPG public keys.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "api/client/client.h"
#include "api/client/encode.h"
#include "api/records/gpg_keys.h"
#include "cli/commands/gpg_key/args.h"
#include "cli/handlers.h"
#include "core/context.h"
#include "core/output.h"
#include "json/value.h"
#include "tui/style.h"
#include "tui/table.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/text.h"

namespace quarn::cli {

namespace qapi = ::quarn::api;

namespace gpg_key_detail {

constexpr std::string_view kArmorHeader = "-----BEGIN PGP PUBLIC KEY BLOCK-----";

// Whole days from `today` to the date; none when the text is no calendar date.
std::optional<long> days_until(std::string_view date, std::chrono::sys_days today) {
  // Must come first: the digit offsets used below, up to index 9, are valid only in a ten-byte
  // text.
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  auto num = [&](std::size_t from, std::size_t len) -> std::optional<int> {
    int v = 0;
    for (std::size_t i = from; i < from + len; ++i) {
      if (date[i] < '0' || date[i] > '9') return std::nullopt;
      v = v * 10 + (date[i] - '0');
    }
    return v;
  };
  auto y = num(0, 4), m = num(5, 2), d = num(8, 2);
  if (!y || !m || !d) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                                  std::chrono::day(static_cast<unsigned>(*d))};
  // Refuses dates that have digits but do not exist, such as month 13 or 2025-02-29; the day count
  // below is dependable only for a real date.
  if (!ymd.ok()) return std::nullopt;
  return static_cast<long>((std::chrono::sys_days(ymd) - today).count());
}

// Turns the expiry text into a ready-to-print cell, colour included. Text that is no calendar date
// is returned as it stands or cut to ten bytes rather than raising an error, so one odd record
// cannot stop the list.
std::string expiry_cell(const std::optional<std::string>& expired_at, std::chrono::sys_days today) {
  if (!expired_at || expired_at->empty() || expired_at->starts_with("0001-01-01") ||
      expired_at->starts_with("9999-12-31"))
    return "Never";
  const std::string& s = *expired_at;
  // A cut inside a multi-byte character would not be a date either.
  if (s.size() < 10 || (s.size() > 10 && (static_cast<unsigned char>(s[10]) & 0xC0) == 0x80)) return s;
  std::string date = s.substr(0, 10);
  auto days = days_until(date, today);
  if (!days) return date;
  if (*days <= -1) return tui::paint_red(fmt::format("{} (过期 {} 天)", date, -*days));
  if (*days == 0) return tui::paint_red(fmt::format("{} (今天过期)", date));
  if (*days <= 30) return tui::paint_yellow(fmt::format("{} (剩 {} 天)", date, *days));
  return fmt::format("{} (剩 {} 天)", date, *days);
}

std::string emails_cell(const std::optional<std::vector<qapi::GPGEmail>>& emails) {
  if (!emails || emails->empty()) return "-";
  std::string out;
  for (std::size_t i = 0; i < emails->size(); ++i) {
    auto& e = (*emails)[i];
    if (i) out += ", ";
    out += fmt::format("{} ({})", e.email.value_or(""), e.verified.value_or(false) ? "✓" : "✗");
  }
  return out;
}

}  // namespace gpg_key_detail

namespace {

using namespace gpg_key_detail;

// Takes the length from the view, so the text needs no terminating zero, and percent signs in it
// are not read as a format.
void err(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stderr); }

// The one URL shared by two handlers: run_list reads from it and run_add posts to it.
std::string collection(const qapi::ApiClient& client) { return client.base_url + "/user/gpg-keys"; }

void run_list(core::Context& ctx, const gpg_key::ListArgs& a) {
  auto& client = ctx.client();
  // One request for the first page, asking for 100 keys; no further page is fetched.
  qapi::QueryPairs query{{"page", "1"}, {"page_size", "100"}};
  if (a.keyword) query.emplace_back("keyword", *a.keyword);
  auto keys = qapi::get_json_with_query<std::vector<qapi::GPGPublicKey>>(client, collection(client), query);
  // JSON is settled before the empty check, so an empty result is handed to print_json as an empty
  // array instead of producing the hint on standard error.
  if (ctx.json()) {
    json::Array arr;
    for (auto& k : keys) arr.push_back(qapi::serialize_gpg_public_key(k));
    core::print_json(json::Value(std::move(arr)), ctx.jq());
    return;
  }
  if (keys.empty()) {
    err("当前账号未配置 GPG key。运行 `quarnctl gpg-key add <KEY_FILE>` 添加。\n");
    return;
  }
  auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  tui::Table table({tui::table_column("ID", 22), tui::table_column("KEY ID", 18), tui::table_column("NAME", 16),
                    tui::table_column_flex("EMAILS", 15), tui::table_column_flex("EXPIRES", 20),
                    tui::table_column("SUBKEYS", 8)});
  for (auto& k : keys) {
    table.add_row({k.id.value_or(""), k.key_id.value_or(""), k.name.value_or(""), emails_cell(k.emails),
                   expiry_cell(k.expired_at, today), std::to_string(k.subkeys ? k.subkeys->size() : 0)});
  }
  tui::table_print(table);
  // Empties the stdout buffer before the summary goes to stderr, so buffered table text does not
  // appear after it when both streams end in one terminal.
  std::fflush(stdout);
  err(fmt::format("共 {} 个 GPG key。提示：删除时用第一列 ID（QUARN 内部主键），不是 KEY ID（GPG 公钥指纹）\n",
                  keys.size()));
}

// Strips the six ASCII whitespace characters from both ends and copies the rest; a blank text
// gives an empty string. Whitespace inside stays, which keeps the line breaks of the armored key.
std::string trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Compact, in this order; the key name is the platform's own.
QUARN_RECORD(AddBody, "AddBody",
             (armoredPublicKey, "armoredPublicKey", json::Required<std::string>),
             (name, "name", json::Required<std::string>));

// Loads, validates and trims the text before posting it, so local mistakes end in an Error without
// a request.
void run_add(core::Context& ctx, const gpg_key::AddArgs& a) {
  auto& client = ctx.client();
  std::string text;
  if (a.key_file) {
    // Only the operating system's own text follows the path: read_file's
    // message would name the path a second time.
    try {
      auto data = util::read_file(*a.key_file);
      // This throw and the next land in the catch below, which puts the path in front of their
      // text.
      if (!data) throw Error("No such file or directory (os error 2)");
      if (!util::is_valid_utf8(*data)) throw Error("stream did not contain valid UTF-8");
      text = std::move(*data);
    } catch (const Error& e) {
      // An error with causes contributes its first cause, one without them its own message.
      throw Error(fmt::format("读取 {} 失败：{}", a.key_file->string(),
                              e.causes().empty() ? e.message() : e.causes().front()));
    }
  } else {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) throw Error("读取标准输入失败");
    if (!util::is_valid_utf8(text)) throw Error("stream did not contain valid UTF-8");
  }
  std::string key = trim(text);
  if (key.empty()) throw Error("公钥内容为空（请提供 GPG ASCII-armored 公钥）");
  if (!key.starts_with(kArmorHeader)) throw Error(fmt::format("公钥格式无效：缺少 `{}` 头", kArmorHeader));

  AddBody body;
  body.armoredPublicKey = key;
  // name is a required member of the body, so a missing --title is sent as an empty string.
  body.name = a.title.value_or("");
  auto created = qapi::post_json<qapi::GPGPublicKey>(client, collection(client), body);

  if (ctx.json()) {
    core::print_json(qapi::serialize_gpg_public_key(created), ctx.jq());
    return;
  }
  std::string key_id = created.key_id.value_or("(unknown)");
  if (created.name && !created.name->empty())
    err(fmt::format("✓ 已添加 GPG key {}（{}）\n", key_id, *created.name));
  else
    err(fmt::format("✓ 已添加 GPG key {}\n", key_id));
  // The internal id is printed because delete needs it and not the GPG key id above.
  if (created.id) err(fmt::format("id={}（删除时使用：quarnctl gpg-key delete {}）\n", *created.id, *created.id));
}

void run_delete(core::Context& ctx, const gpg_key::DeleteArgs& a) {
  // A refusal is a normal return, not an error, and comes before the client is fetched, so nothing
  // is sent.
  if (!core::confirm_yes_no(fmt::format("确认删除 GPG key id={}？", a.key_id), a.yes)) {
    err("已取消\n");
    return;
  }
  auto& client = ctx.client();
  // The id comes from the command line, so it is encoded before it becomes part of the URL path.
  qapi::delete_no_content(client, fmt::format("{}/user/gpg-keys/{}", client.base_url,
                                              qapi::encode_path_param(a.key_id, qapi::SegmentKind::Single, "key_id")));
  err(fmt::format("✓ 已删除 GPG key id={}\n", a.key_id));
}

}  // namespace

void run_gpg_key_command(core::Context& ctx, const gpg_key::GpgKeyCommand& cmd) {
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        // The last branch serves DeleteArgs; another alternative added to the variant would land
        // there and fail to compile, since run_delete takes only that type.
        if constexpr (std::is_same_v<T, gpg_key::ListArgs>) run_list(ctx, a);
        else if constexpr (std::is_same_v<T, gpg_key::AddArgs>) run_add(ctx, a);
        else run_delete(ctx, a);
      },
      cmd.cmd);
}

}  // namespace quarn::cli
