/*
 * Builds the lists of words that options accept, and keeps one lasting text for each typed
 * default. The list functions make a new vector on every call, with pv filling in each entry.
 * default_text instead fills a slot of a process-wide array on first use, by way of make_text. The
 * words repeat those in the header's QUARN_VALUE_ENUM rows, so a change to one belongs in both.
 */
#include "cli/kit/value_enums.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace quarn::cli {

namespace {

PossibleValue pv(std::string name, std::string help = {}) {
  return PossibleValue{std::move(name), std::move(help), false, {}};
}

std::string make_text(DefaultConst c) {
  switch (c) {
    case DefaultConst::OAuthClientId: return std::string(kDefaultOAuthClientId);
    case DefaultConst::False: return "false";
    case DefaultConst::True: return "true";
    case DefaultConst::I64_0: return std::to_string(int64_t{0});
    case DefaultConst::I64_1: return std::to_string(int64_t{1});
    case DefaultConst::I64_10: return std::to_string(int64_t{10});
    case DefaultConst::I64_20: return std::to_string(int64_t{20});
    case DefaultConst::I64_30: return std::to_string(int64_t{30});
    case DefaultConst::I64_50: return std::to_string(int64_t{50});
    case DefaultConst::I64_100: return std::to_string(int64_t{100});
    case DefaultConst::U32_0: return std::to_string(uint32_t{0});
    case DefaultConst::U32_10: return std::to_string(uint32_t{10});
    case DefaultConst::U32_30: return std::to_string(uint32_t{30});
    case DefaultConst::U32_100: return std::to_string(uint32_t{100});
    case DefaultConst::U64_5: return std::to_string(uint64_t{5});
    case DefaultConst::U64_7200: return std::to_string(uint64_t{7200});
    case DefaultConst::U8_5: return std::to_string(unsigned{uint8_t{5}});
    case DefaultConst::USize_4: return std::to_string(std::size_t{4});
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return {};
}

// Holds only while USize_4 stays the last enumerator: its value 17 gives 18 slots. One added after
// it would index past both arrays in default_text.
constexpr std::size_t kConstCount = static_cast<std::size_t>(DefaultConst::USize_4) + 1;

}  // namespace

std::vector<PossibleValue> state_filter_values() { return {pv("open"), pv("closed"), pv("all")}; }

std::vector<PossibleValue> merge_style_values() {
  return {
      pv("merge", "默认合并：创建合并 commit（保留全部 head 分支历史）"),
      pv("squash", "squash 合并：把 head 分支压成单个 commit 合入 base"),
      pv("rebase", "rebase 合并：把 head 分支逐 commit rebase 到 base 顶部"),
  };
}

std::vector<PossibleValue> asset_kind_values() { return {pv("file"), pv("img")}; }

std::vector<PossibleValue> badge_format_values() {
  return {
      pv("svg", "SVG XML（默认，适合嵌入 README / 保存为图片）"),
      pv("json", "JSON 元数据（label / message / color / logo 等结构化字段）"),
  };
}

std::vector<PossibleValue> close_reason_values() {
  return {pv("completed", "已完成"), pv("not-planned", "不计划处理")};
}

// The reference points into a static array, so callers may keep it while the process runs.
const std::string& default_text(DefaultConst c) {
  static std::array<std::once_flag, kConstCount> once;
  static std::array<std::string, kConstCount> texts;
  auto i = static_cast<std::size_t>(c);
  // One flag per slot lets threads ask at once; if make_text throws, the flag stays unset and the
  // next call tries again.
  std::call_once(once[i], [&] { texts[i] = make_text(c); });
  return texts[i];
}

}  // namespace quarn::cli
