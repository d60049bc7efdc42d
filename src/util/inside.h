#pragma once
// Names from outside (a server's, a journal's, a lock file's) that must stay
// inside a folder. One rule, judged here; each caller words its own refusal.
#include <filesystem>
#include <string_view>

namespace quarn::util {

// One plain path component: not empty, not "." or "..", without '/' or NUL,
// nor any character of `also_refused` (a skill's name refuses "\\" too).
bool is_plain_name(std::string_view name, std::string_view also_refused = {});

// Why a relative path from outside would not stay inside its folder; the
// first found of: a path holding NUL or a character of `also_refused`, an
// absolute one, a ".." part, and one with no plain part at all.
enum class RelFault { None, BadChar, Absolute, Climbs, Empty };

struct RelVerdict {
  RelFault fault = RelFault::None;
  bool dot = false;             // a "." part ("./a", "a/./b")
  bool empty_part = false;      // "a//b", a trailing '/'
  std::filesystem::path clean;  // its plain parts joined (fault None only)
  // Plain names joined by single slashes, nothing to clean.
  bool exact() const { return fault == RelFault::None && !dot && !empty_part; }
};

RelVerdict check_relative(std::string_view rel, std::string_view also_refused = {});

// Whether `inner` is `outer` or below it, part by part (no link followed; a
// trailing '/' of `outer` still contains).
bool is_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace quarn::util
