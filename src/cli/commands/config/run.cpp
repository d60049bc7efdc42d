// config group: list, get, set and unset of the four user-settable keys.
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "cli/commands/config/args.h"
#include "cli/handlers.h"
#include "core/config.h"
#include "core/context.h"
#include "core/output.h"
#include "json/value.h"
#include "util/error.h"

namespace quarn::cli {

namespace {

constexpr auto& kKeys = core::CONFIG_KEYS;

// Writes by length, so the view need not end in a null byte.
void out(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }
void err(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stderr); }

// Builds the whole list first and writes it once, as a JSON object keyed by setting or as "key =
// value" lines.
void run_list(core::Context& ctx) {
  const core::Config& cfg = ctx.config();
  if (ctx.json()) {
    json::Object obj;
    for (auto k : kKeys) {
      std::string key(k);
      json::Object entry;
      if (auto v = core::config_get_value(cfg, key)) {
        entry["source"] = json::Value("config");
        entry["value"] = json::Value(*v);
      } else {
        entry["source"] = json::Value("default");
        entry["value"] = json::Value(core::config_key_default(key).value_or(""));
      }
      obj[key] = json::Value(std::move(entry));
    }
    // The jq setting of the context is handed to the printer along with the value.
    core::print_json(json::Value(std::move(obj)), ctx.jq());
    return;
  }
  std::string text;
  for (auto k : kKeys) {
    std::string key(k);
    if (auto v = core::config_get_value(cfg, key))
      text += fmt::format("{} = {}\n", key, *v);
    else
      text += fmt::format("{} = {} (default)\n", key, core::config_key_default(key).value_or(""));
  }
  out(text);
}

void run_get(core::Context& ctx, const config::GetArgs& a) {
  // Rejects an unknown key first, so an empty result below can only mean a known key that is not
  // set.
  if (!core::config_is_known_key(a.key)) throw Error(core::config_unknown_key_message(a.key));
  auto v = core::config_get_value(ctx.config(), a.key);
  if (ctx.json()) {
    json::Object obj;
    obj["key"] = json::Value(a.key);
    // An unset key is null in JSON, distinct from an empty string.
    obj["value"] = v ? json::Value(*v) : json::Value(nullptr);
    core::print_json(json::Value(std::move(obj)), ctx.jq());
    return;
  }
  out(v ? *v + "\n" : std::string("\n"));
}

void run_set(const config::SetArgs& a) {
  // The file itself, not the context's copy: a broken file fails here rather
  // than being replaced by the defaults and overwritten.
  core::Config cfg = core::config_load();
  // Runs before the write, so a key or value refused with an exception leaves the file as it was.
  core::config_set_value(cfg, a.key, a.value);
  core::config_write_toml(core::config_path(), cfg);
  err(fmt::format("✓ {} = {}\n", a.key, a.value));
}

void run_unset(const config::UnsetArgs& a) {
  if (!core::config_is_known_key(a.key)) throw Error(core::config_unknown_key_message(a.key));
  auto path = core::config_path();
  std::error_code ec;
  // With no file there is nothing to clear, and returning here keeps the write below from creating
  // one. The error_code form of exists does not throw.
  if (!std::filesystem::exists(path, ec)) {
    err(fmt::format("{} 本就未设置，无需清除\n", a.key));
    return;
  }
  core::Config cfg = core::config_load();
  // The returned old value only chooses the message; the file is written back in both cases.
  auto old = core::config_unset_value(cfg, a.key);
  core::config_write_toml(path, cfg);
  if (old)
    err(fmt::format("✓ 已清除 {}\n", a.key));
  else
    err(fmt::format("{} 本就未设置，无需清除\n", a.key));
}

}  // namespace

// Picks the handler from the type held in the variant.
void run_config_command(core::Context& ctx, const config::ConfigCommand& cmd) {
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        // if constexpr is needed because each handler takes one argument type, and a plain if
        // would have to compile all the calls for each type. The final else serves UnsetArgs, so
        // give a new alternative its own branch before it.
        if constexpr (std::is_same_v<T, config::ListArgs>) run_list(ctx);
        else if constexpr (std::is_same_v<T, config::GetArgs>) run_get(ctx, a);
        else if constexpr (std::is_same_v<T, config::SetArgs>) run_set(a);
        else run_unset(a);
      },
      cmd.cmd);
}

}  // namespace quarn::cli
