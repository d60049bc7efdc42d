#pragma once
// What the label commands share.
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "cli/kit/def_helpers.h"
#include "util/time.h"

namespace quarn::cli::label {

// The issue or PR number of issue-list and pull-list.
inline Arg number_pos(const char* help) {
  return defs::pos("number", "NUMBER", help).required_().range(ValueType::I64, INT64_MIN, INT64_MAX);
}

// issue-list and pull-list, the labels of one issue or pull request: the
// item's NUMBER; the command from its head (word, about text, aliases), with
// the label fields after its help.
enum class LabelledItem { Issue, Pull };
Command item_labels_command(LabelledItem item, Command head, const char* number_help);

// A bright colour from the clock: six lower-case hex digits, no "#", each
// byte with the bits 0x55 set.
inline std::string random_label_color(util::UnixTime now) {
  std::uint64_t t = 0;
  if (now.seconds >= 0) {
    const unsigned __int128 ns = static_cast<unsigned __int128>(now.seconds) * 1000000000u + now.nanosecond;
    t = ns > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(ns);
  }
  const std::uint64_t h = (t ^ (t >> 13)) * 0x517CC1B727220A95ull;
  return fmt::format("{:02x}{:02x}{:02x}", (h & 0xFF) | 0x55, ((h >> 16) & 0xFF) | 0x55, ((h >> 32) & 0xFF) | 0x55);
}

}  // namespace quarn::cli::label
