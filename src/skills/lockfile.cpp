#include "skills/lockfile.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdlib>

#include "json/reader.h"
#include "json/record_codec.h"
#include "json/writer.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/log.h"
#include "util/text.h"
#include "util/time.h"

namespace quarn::skills {
namespace {

constexpr std::string_view kUpdateLog = "quarnctl::commands::skill::update";

// Version: an unsigned 32-bit integer written without fraction or exponent.
std::uint32_t read_version(json::Reader& r) {
  if (r.peek() != json::Peek::Number) r.invalid_type("u32");
  json::Number n = r.read_number();
  if (n.kind == json::Number::Int && n.i >= 0 && n.i <= 0xFFFFFFFFLL) return static_cast<std::uint32_t>(n.i);
  if (n.kind == json::Number::UInt && n.u <= 0xFFFFFFFFULL) return static_cast<std::uint32_t>(n.u);
  r.fail(n.kind == json::Number::Double ? "invalid type: floating point, expected u32"
                                        : "invalid value: integer out of range for u32");
}

Lockfile parse_lockfile(std::string_view text) {
  json::Reader r(text);
  if (r.peek() != json::Peek::Object) r.invalid_type("struct Lockfile");
  Lockfile lock;
  bool have_version = false, have_skills = false;
  r.begin_object();
  std::string_view key;
  while (r.object_next(key)) {
    if (key == "version") {
      if (have_version) r.fail_at_key("duplicate field `version`");
      have_version = true;
      lock.version = read_version(r);
    } else if (key == "skills") {
      if (have_skills) r.fail_at_key("duplicate field `skills`");
      have_skills = true;
      if (r.peek() != json::Peek::Object) r.invalid_type("a map");
      r.begin_object();
      std::string_view name;
      while (r.object_next(name)) {
        std::string n(name);
        lock.skills.insert_or_assign(std::move(n), r.read_value());
      }
    } else {
      std::string k(key);
      lock.others.emplace_back(std::move(k), r.read_value());
    }
  }
  if (!have_version) r.fail("missing field `version`");
  if (!have_skills) r.fail("missing field `skills`");
  r.finish();
  return lock;
}

}  // namespace

std::filesystem::path lockfile_path() {
  if (const char* v = std::getenv("QUARN_SKILL_LOCKFILE"); v && util::is_valid_utf8(v)) {
    std::string_view t = util::trim_unicode_space(v);
    if (!t.empty()) return std::filesystem::path(std::string(t));
  }
  auto home = util::home_dir();
  if (!home) throw Error("无法解析用户 home 目录（无法定位 lockfile）");
  return *home / ".agents" / ".skill-lock.json";
}

Lockfile read_lockfile(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Lockfile{};
  std::string text;
  try {
    // A shared file of records: far below this bound in practice.
    auto data = util::read_regular_file(path, std::size_t{64} << 20);
    if (!data) return Lockfile{};
    text = std::move(*data);
    if (!util::is_valid_utf8(text)) throw Error("stream did not contain valid UTF-8");
  } catch (const Error& e) {
    throw Error::wrap(fmt::format("读 lockfile 失败：{}", path.string()), e);
  }
  Lockfile lock;
  try {
    lock = parse_lockfile(text);
  } catch (const json::JsonError& e) {
    throw Error(fmt::format("解析 lockfile JSON 失败：{}", path.string()), {e.what()});
  }
  if (lock.version > kLockfileVersion)
    throw Error(fmt::format(
        "lockfile version={} 不支持（本工具最高支持 v{}）\n\n提示：升级 quarnctl 或暂用其它支持新版本的工具",
        lock.version, kLockfileVersion));
  return lock;
}

std::string render_lockfile(const Lockfile& lock) {
  std::string out = fmt::format("{{\n  \"version\": {},\n  \"skills\": ", lock.version);
  json::Object skills;
  for (const auto& [name, v] : lock.skills) skills.push_back(name, v);
  json::append_pretty(out, json::Value(std::move(skills)), true, 1);
  for (const auto& [key, v] : lock.others) {
    out += ",\n  ";
    json::append_quoted(out, key);
    out += ": ";
    json::append_pretty(out, v, true, 1);
  }
  out += "\n}";
  return out;
}

void write_lockfile(const std::filesystem::path& path, const Lockfile& lock) {
  std::string text = render_lockfile(lock);
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) throw Error(fmt::format("创建 lockfile 父目录失败：{}", path.parent_path().string()), {ec.message()});
  }
  try {
    // Another tool or a second run may write it too: replace it under the lock.
    util::with_locked_file(path, [&] { util::write_atomic(path, text, 0644, false); });
  } catch (const Error& e) {
    throw Error::wrap(fmt::format("原子重命名 lockfile 失败：{}", path.string()), e);
  }
}

bool is_own_skill_entry(const json::Value& v) {
  if (!v.is_object()) return false;
  const json::Value* t = v.as_object().find("sourceType");
  return t && t->is_string() && t->as_string() == "quarn";
}

std::vector<std::pair<std::string, const json::Value*>> own_skill_pairs(const Lockfile& lock) {
  std::vector<std::pair<std::string, const json::Value*>> out;
  for (const auto& [name, v] : lock.skills)
    if (is_own_skill_entry(v)) out.emplace_back(name, &v);
  return out;
}

std::vector<std::pair<std::string, QuarnSkillEntry>> own_skill_entries(const Lockfile& lock) {
  std::vector<std::pair<std::string, QuarnSkillEntry>> out;
  for (const auto& [name, v] : own_skill_pairs(lock)) {
    try {
      out.emplace_back(name, deserialize_skill_entry(*v));
    } catch (const std::exception& e) {
      log::warn(kUpdateLog, "lockfile 中 '{}' entry 反序列化失败，跳过：{}", name, e.what());
    }
  }
  return out;
}

QuarnSkillEntry deserialize_skill_entry(const json::Value& v) {
  auto e = json::decode_value<QuarnSkillEntry>(v);
  for (const auto& f : e.files)
    if (f.size < 0) throw json::JsonError("invalid value: integer, expected u64", 0, 0);
  return e;
}

void serialize_skill_entry(Lockfile& lock, const std::string& name, const QuarnSkillEntry& entry) {
  lock.skills.insert_or_assign(name, json::to_value(entry));
}

std::string lock_timestamp_now() {
  util::UnixTime now = util::unix_now();
  std::string base = util::format_rfc3339_utc(now.seconds);  // "...Z"
  base.pop_back();
  if (now.nanosecond != 0) {
    std::string frac = fmt::format("{:09}", now.nanosecond);
    std::size_t digits = frac.ends_with("000000") ? 3 : frac.ends_with("000") ? 6 : 9;
    base += "." + frac.substr(0, digits);
  }
  return base + "+00:00";
}

QUARN_RECORD_CODEC(FileEntry, QuarnSkillEntry)

}  // namespace quarn::skills
