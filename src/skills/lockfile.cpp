#include "skills/lockfile.h"

#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "json/reader.h"
#include "json/record_codec.h"
#include "json/writer.h"
#include "skills/installer.h"
#include "util/bounded_read.h"
#include "util/error.h"
#include "util/log.h"
#include "util/paths.h"
#include "util/staged_file.h"
#include "util/text.h"
#include "util/time.h"

namespace quarn::skills {
namespace {

constexpr std::string_view kUpdateLog = "quarnctl::commands::skill::update";
constexpr std::string_view kLockLog = "quarn_skills::lockfile";
// A shared file of records: far below this bound in practice.
constexpr std::size_t kMaxLockfileBytes = std::size_t{64} << 20;
// Other tools' text is kept as written, lone surrogate escapes included.
constexpr json::ReadOptions kLockRead{.lone_surrogates = true};

// The key `object_next` just read, as written: from the quote after `before`
// (where the previous member ended) to the quote before the colon.
std::string_view key_as_written(const json::Reader& r, std::size_t before) {
  std::string_view text = r.text();
  std::size_t start = text.find('"', before);
  std::size_t end = text.rfind('"', r.offset() - 1);
  return text.substr(start, end + 1 - start);
}

// The value that comes next, as written (after the white space before it).
std::string_view value_as_written(json::Reader& r, std::size_t& start) {
  r.peek();
  start = r.offset();
  return r.text().substr(start);
}

// Whether a key read holds U+FFFD, which a lone surrogate escape reads as.
bool has_replacement(std::string_view key) { return key.find("\xEF\xBF\xBD") != std::string_view::npos; }

// A key as the tools that write the file tell keys apart: its UTF-16 code
// units, read from its checked text (quotes included). Keys that differ only
// in their lone surrogates read alike here, and are not one key to them.
std::u16string key_units(std::string_view literal) {
  std::u16string out;
  auto hex = [](char c) { return static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10); };
  for (std::size_t i = 1; i + 1 < literal.size();) {
    const auto c = static_cast<unsigned char>(literal[i]);
    if (c == '\\') {
      const char e = literal[i + 1];
      if (e == 'u') {
        unsigned v = 0;
        for (std::size_t k = 2; k < 6; ++k) v = v * 16 + hex(literal[i + k]);
        out.push_back(static_cast<char16_t>(v));
        i += 6;
      } else {
        constexpr std::string_view from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
        out.push_back(static_cast<char16_t>(to[from.find(e)]));
        i += 2;
      }
      continue;
    }
    char32_t cp = util::next_code_point(literal, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

void newline_indent(std::string& out, int indent) {
  out += '\n';
  out.append(static_cast<std::size_t>(indent) * 2, ' ');
}

// One value of checked JSON text in the file's layout (two spaces per level,
// members in the byte order of their keys; a repeated key keeps its first
// key text and takes its last value, as reading does), with every key,
// string and number copied as written. The reader bounds the nesting.
void append_as_written(std::string& out, json::Reader& r, int indent) {
  switch (r.peek()) {
    case json::Peek::Object: {
      struct Member {
        std::string key;
        std::string_view key_text;
        std::string value;
        std::u16string units;  // told apart by these too, when the key read holds U+FFFD
      };
      std::vector<Member> members;
      r.begin_object();
      std::size_t before = r.offset();
      std::string_view key;
      while (r.object_next(key)) {
        Member m{std::string(key), key_as_written(r, before), {}, {}};
        if (has_replacement(m.key)) m.units = key_units(m.key_text);
        append_as_written(m.value, r, indent + 1);
        before = r.offset();
        members.push_back(std::move(m));
      }
      if (members.empty()) {
        out += "{}";
        return;
      }
      // Sorting, not a search per member, finds the repeats: a member of
      // another tool may hold hundreds of thousands of keys. Stable, so a
      // repeat follows the earlier ones in file order.
      std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return json::key_less(a.key, b.key) || (a.key == b.key && a.units < b.units);
      });
      out += '{';
      for (std::size_t i = 0, next = 0; i < members.size(); i = next) {
        next = i + 1;
        while (next < members.size() && members[next].key == members[i].key && members[next].units == members[i].units)
          ++next;
        if (i) out += ',';
        newline_indent(out, indent + 1);
        out += members[i].key_text;
        out += ": ";
        out += members[next - 1].value;
      }
      newline_indent(out, indent);
      out += '}';
      return;
    }
    case json::Peek::Array: {
      r.begin_array();
      bool empty = true;
      while (r.array_next()) {
        out += empty ? "[" : ",";
        empty = false;
        newline_indent(out, indent + 1);
        append_as_written(out, r, indent + 1);
      }
      if (empty) {
        out += "[]";
        return;
      }
      newline_indent(out, indent);
      out += ']';
      return;
    }
    default: {
      std::size_t start = r.offset();
      r.skip_value();
      out.append(r.text().substr(start, r.offset() - start));
    }
  }
}

void append_text_as_written(std::string& out, std::string_view text, int indent) {
  json::Reader r(text, kLockRead);
  append_as_written(out, r, indent);
}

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
  json::Reader r(text, kLockRead);
  if (r.peek() != json::Peek::Object) r.invalid_type("struct Lockfile");
  Lockfile lock;
  bool have_version = false, have_skills = false;
  r.begin_object();
  std::size_t before = r.offset();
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
      std::size_t name_before = r.offset();
      std::string_view name;
      // The names of keys read with U+FFFD, by their code units: one that
      // reads like an earlier key but is not that key goes by its text.
      std::map<std::u16string, std::string> by_units;
      while (r.object_next(name)) {
        std::string n(name);
        const std::string_view key_text = key_as_written(r, name_before);
        if (has_replacement(n)) {
          auto [it, fresh] = by_units.try_emplace(key_units(key_text), n);
          if (fresh && lock.written.contains(n)) it->second = std::string(key_text);
          n = it->second;
        }
        // A repeated name keeps its first key text, as objects do.
        auto& w = lock.written.try_emplace(n, Lockfile::Written{std::string(key_text), {}}).first->second;
        std::size_t start = 0;
        std::string_view rest = value_as_written(r, start);
        json::Value v = r.read_value();
        w.value = std::string(rest.substr(0, r.offset() - start));
        lock.skills.insert_or_assign(std::move(n), std::move(v));
        name_before = r.offset();
      }
    } else {
      std::string k(key_as_written(r, before));
      std::size_t start = 0;
      std::string_view rest = value_as_written(r, start);
      (void)r.read_value();  // checked, nesting bounded, as the skills values are
      lock.others.emplace_back(std::move(k), std::string(rest.substr(0, r.offset() - start)));
    }
    before = r.offset();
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

namespace {

// The file's text, or none when nothing is found at the path.
std::optional<std::string> read_lockfile_text(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  try {
    auto data = util::read_regular_file(path, kMaxLockfileBytes);
    if (data && !util::is_valid_utf8(*data)) throw Error("stream did not contain valid UTF-8");
    return data;
  } catch (const Error& e) {
    throw Error::wrap(fmt::format("读 lockfile 失败：{}", path.string()), e);
  }
}

Lockfile lockfile_of(const std::filesystem::path& path, const std::optional<std::string>& text) {
  if (!text) return Lockfile{};
  Lockfile lock;
  try {
    lock = parse_lockfile(*text);
  } catch (const json::JsonError& e) {
    throw Error(fmt::format("解析 lockfile JSON 失败：{}", path.string()), {e.what()});
  }
  if (lock.version > kLockfileVersion)
    throw Error(fmt::format(
        "lockfile version={} 不支持（本工具最高支持 v{}）\n\n提示：升级 quarnctl 或暂用其它支持新版本的工具",
        lock.version, kLockfileVersion));
  return lock;
}

// A write no later read could take back would lock every later run out: it
// is refused as the reader would refuse the file, and the file stays as it is.
// So is one past the process's file-size limit (ulimit -f), which would
// fail only once the skill folders had changed.
void refuse_past_read_bound(const std::filesystem::path& path, std::size_t size) {
  auto refuse = [&](std::string why) {
    throw Error::wrap(fmt::format("原子重命名 lockfile 失败：{}", path.string()),
                      Error("无法写入文件 " + path.string(), {std::move(why)}));
  };
  if (size > kMaxLockfileBytes) refuse(fmt::format("文件超过 {} 字节", kMaxLockfileBytes));
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
    refuse(std::strerror(EFBIG));
}

void write_lockfile_text(const std::filesystem::path& path, const std::string& text) {
  refuse_past_read_bound(path, text.size());
  try {
    util::write_atomic(path, text, 0666, false);
  } catch (const Error& e) {
    throw Error::wrap(fmt::format("原子重命名 lockfile 失败：{}", path.string()), e);
  }
}

// What write_lockfile_text would find out only when it writes: the checks
// util::write_atomic makes, on the file a link leads to, and whether its
// folder takes the temporary file. Fails as that write would.
void check_write_lands(const std::filesystem::path& path) {
  try {
    auto refuse = [&](std::string why) { throw Error("无法写入文件 " + path.string(), {std::move(why)}); };
    const std::filesystem::path target = util::resolve_write_target(path);  // a loop of links throws
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) refuse("不是普通文件");
      if (::access(target.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0) refuse(std::strerror(EACCES));
    } else if (errno != ENOENT) {
      refuse(std::strerror(errno));
    }
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    if (::access(dir.c_str(), W_OK | X_OK) != 0) refuse(std::strerror(errno));
  } catch (const Error& e) {
    throw Error::wrap(fmt::format("原子重命名 lockfile 失败：{}", path.string()), e);
  }
}

void create_parent(const std::filesystem::path& path) {
  if (!path.has_parent_path()) return;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) throw Error(fmt::format("创建 lockfile 父目录失败：{}", path.parent_path().string()), {ec.message()});
}

}  // namespace

Lockfile read_lockfile(const std::filesystem::path& path) { return lockfile_of(path, read_lockfile_text(path)); }

std::string render_lockfile(const Lockfile& lock) {
  std::string out = fmt::format("{{\n  \"version\": {},\n  \"skills\": ", lock.version);
  if (lock.skills.empty()) out += "{}";
  bool first = true;
  for (const auto& [name, v] : lock.skills) {
    out += first ? "{" : ",";
    first = false;
    newline_indent(out, 2);
    auto it = lock.written.find(name);
    if (it != lock.written.end()) out += it->second.key;
    else json::append_quoted(out, name);
    out += ": ";
    if (it != lock.written.end() && json::parse(it->second.value, kLockRead) == v)
      append_text_as_written(out, it->second.value, 2);
    else json::append_pretty(out, v, true, 2);
  }
  if (!lock.skills.empty()) out += "\n  }";
  for (const auto& [key, text] : lock.others) {
    out += ",\n  ";
    out += key;
    out += ": ";
    append_text_as_written(out, text, 1);
  }
  out += "\n}";
  return out;
}

LockfileLock::LockfileLock(std::filesystem::path path) : path_((create_parent(path), path)), lock_(path_) {
  check_write_lands(path_);
}

void check_lockfile_writable(const std::filesystem::path& path) {
  // A folder still missing is made with the file, and changes nothing yet.
  if (std::error_code ec; path.has_parent_path() && !std::filesystem::exists(path.parent_path(), ec)) return;
  check_write_lands(path);
}

void check_lockfile_fits(const std::filesystem::path& path, const Lockfile& lock) {
  refuse_past_read_bound(path, render_lockfile(lock).size());
}

void write_lockfile(const std::filesystem::path& path, const Lockfile& lock) {
  std::string text = render_lockfile(lock);
  LockfileLock held(path);
  write_lockfile_text(path, text);
}

void update_lockfile(const LockfileLock& held, const std::function<bool(Lockfile&)>& change) {
  const auto& path = held.path();
  // A few rounds against a tool that keeps rewriting the file; then the
  // last writer wins, as it would without any lock.
  for (int round = 1;; ++round) {
    const auto before = read_lockfile_text(path);
    Lockfile lock = lockfile_of(path, before);
    if (!change(lock)) return;
    std::string text = render_lockfile(lock);
    if (before && text == *before) return;
    if (round < 4 && read_lockfile_text(path) != before) continue;
    write_lockfile_text(path, text);
    return;
  }
}

bool is_own_skill_entry(const json::Value& v) {
  if (!v.is_object()) return false;
  const json::Value* t = v.as_object().find("sourceType");
  return t && t->is_string() && t->as_string() == "quarn";
}

bool usable_recorded_name(std::string_view name) {
  if (is_plain_skill_name(name)) return true;
  log::warn(kLockLog, "lockfile 中的 skill 名 '{}' 不合法（为空、含路径分隔符或为 . / ..），跳过", name);
  return false;
}

std::vector<std::pair<std::string, const json::Value*>> own_skill_pairs(const Lockfile& lock) {
  std::vector<std::pair<std::string, const json::Value*>> out;
  for (const auto& [name, v] : lock.skills)
    if (is_own_skill_entry(v) && usable_recorded_name(name)) out.emplace_back(name, &v);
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
    base += fmt::format(".{}", frac.substr(0, digits));
  }
  return base + "+00:00";
}

QUARN_RECORD_CODEC(FileEntry, QuarnSkillEntry)

}  // namespace quarn::skills
