// registry group: list, delete and member add run here; the package and tag
// sub-groups go to their own handlers.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "api/client/client.h"
#include "api/client/encode.h"
#include "api/records/registries.h"
#include "cli/commands/registry/args.h"
#include "cli/handlers.h"
#include "core/context.h"
#include "core/output.h"
#include "json/value.h"
#include "tui/table.h"
#include "util/error.h"

namespace quarn::cli {

namespace qapi = ::quarn::api;

namespace {

// Writes the bytes as they are, with no format pass, so braces or percent signs in a registry name
// do no harm. Using stderr keeps notices out of the JSON or table on stdout.
void err(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stderr); }

// Group and registry paths keep their slashes; anything that would leave the
// path ("?", "#", "." segments) is escaped or refused.
std::string path_param(const std::string& value, std::string_view what) {
  return qapi::encode_path_param(value, qapi::SegmentKind::Multi, what);
}

void run_list(core::Context& ctx, const registry::ListArgs& a) {
  auto& client = ctx.client();
  // A single request asks for page 1 with a page size of 100. The three optional filters join the
  // query only when given, while desc is sent each time as "true" or "false".
  qapi::QueryPairs query{{"page", "1"}, {"page_size", "100"}};
  if (a.registry_type) query.emplace_back("registry_type", *a.registry_type);
  if (a.order_by) query.emplace_back("order_by", *a.order_by);
  query.emplace_back("desc", a.desc ? "true" : "false");
  if (a.search) query.emplace_back("search", *a.search);
  auto regs = qapi::get_json_with_query<std::vector<qapi::Registry4User>>(
      client, fmt::format("{}/{}/-/registries", client.base_url, path_param(a.group, "group")), query);
  if (ctx.json()) {
    // This branch comes before the check for an empty result, so with JSON output no registries
    // print as an empty array and not as the notice below.
    json::Array arr;
    for (auto& r : regs) arr.push_back(qapi::serialize_registry4user(r));
    core::print_json(json::Value(std::move(arr)), ctx.jq());
    return;
  }
  if (regs.empty()) {
    err("没有找到制品库\n");
    return;
  }
  tui::Table table({tui::table_column("NAME", 20), tui::table_column("TYPE", 10), tui::table_column("PACKAGES", 8),
                    tui::table_column("SIZE", 10), tui::table_column("VISIBILITY", 10),
                    tui::table_column("LAST PUSH", 12)});
  for (auto& r : regs) {
    std::string last_push;
    if (r.last_push_time) {
      // First ten characters, never cutting a character in half.
      const std::string& t = *r.last_push_time;
      // Steps by the UTF-8 lead byte: for "ab中" bytes goes 1, 2, 5 while chars goes 1, 2, 3. A
      // timestamp that starts with YYYY-MM-DD is cut to exactly that part.
      std::size_t bytes = 0, chars = 0;
      while (bytes < t.size() && chars < 10) {
        unsigned char c = t[bytes];
        bytes += c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        ++chars;
      }
      // If the text ends inside a character, the last step can carry bytes past the end, so it is
      // limited to the size.
      last_push = t.substr(0, std::min(bytes, t.size()));
    }
    // The cells must follow the column order above. A missing package count stays blank, but a
    // missing size is formatted as 0.
    table.add_row({r.name.value_or(""), r.kind.value_or(""), r.pkg_count ? std::to_string(*r.pkg_count) : "",
                   core::format_size(r.used_size.value_or(0)),
                   r.visibility_level ? std::string(qapi::display_name(*r.visibility_level)) : "", last_push});
  }
  tui::table_print(table);
}

void run_delete(core::Context& ctx, const registry::DeleteArgs& a) {
  auto& client = ctx.client();
  // With yes set the flag is passed on to the confirmation. A refusal is a normal return with a
  // notice, not an error.
  if (!core::confirm_yes_no(fmt::format("确认删除制品库 {}？此操作不可恢复！", a.registry), a.yes)) {
    err("已取消\n");
    return;
  }
  qapi::delete_no_content(client, fmt::format("{}/{}", client.base_url, path_param(a.registry, "registry")));
  err(fmt::format("✓ 制品库 {} 已删除\n", a.registry));
}

void run_member_add(core::Context& ctx, const registry::AddArgs& a) {
  auto& client = ctx.client();
  qapi::MemberAccessBody body;
  body.access_level = a.role;
  body.is_outside_collaborator = false;
  // The registry is encoded as a multi-segment path and the username as a single segment, so "g/r"
  // and "u" give "g/r/-/members/u" after the base URL. The reply is parsed as JSON and then
  // dropped; a call that throws skips the success message.
  qapi::post_json<json::Value>(client,
                               fmt::format("{}/{}/-/members/{}", client.base_url, path_param(a.registry, "registry"),
                                           qapi::encode_path_param(a.username, qapi::SegmentKind::Single, "username")),
                               body);
  err(fmt::format("✓ 已将 {} 添加为 {} 的 {} 成员\n", a.username, a.registry, a.role));
}

}  // namespace

// Picks the handler at compile time from the type held in the variant. The final else takes
// whatever type the earlier branches did not name, so a new alternative needs its own branch or it
// ends up there without a build error.
void run_registry_command(core::Context& ctx, const registry::RegistryCommand& cmd) {
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, registry::ListArgs>) {
          run_list(ctx, a);
        } else if constexpr (std::is_same_v<T, registry::DeleteArgs>) {
          run_delete(ctx, a);
        } else if constexpr (std::is_same_v<T, registry::MemberCommand>) {
          // The inner variant has one alternative today. Adding another will not compile until
          // run_member_add accepts its type as well.
          std::visit([&](const auto& m) { run_member_add(ctx, m); }, a.cmd);
        } else if constexpr (std::is_same_v<T, registry::PackageCommand>) {
          throw Error("该命令尚未实现：quarnctl registry package");
        } else {
          throw Error("该命令尚未实现：quarnctl registry tag");
        }
      },
      cmd.cmd);
}

}  // namespace quarn::cli
