#pragma once
// Arguments and texts several release commands share.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/records/releases.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/value_enums.h"
#include "core/output.h"

namespace quarn::cli::release {

inline Arg concurrency_arg() {
  return defs::opt("concurrency", "CONCURRENCY", "并发上传数（默认 5）")
      .short_('c')
      .range(ValueType::U8, 0, 255)
      .default_(default_text(DefaultConst::U8_5));
}

inline Arg tag_pos() { return defs::pos("tag", "TAG", "Tag 名称").required_(); }
inline Arg confirm_flag() { return defs::flag("confirm", "确认删除（跳过交互确认）"); }

inline constexpr const char* kConcurrencyDisplay = "--concurrency <CONCURRENCY>";

// "Draft", "Latest", "Pre release", in that order.
inline std::vector<std::string> status_word_texts(const api::Release& r) {
  std::vector<std::string> w;
  if (r.draft.value_or(false)) w.emplace_back("Draft");
  if (r.is_latest.value_or(false)) w.emplace_back("Latest");
  if (r.prerelease.value_or(false)) w.emplace_back("Pre release");
  return w;
}

// One of those words in its colour (a table cell's painter: a cut word stays plain).
inline std::string paint_status_word(std::string_view word) {
  if (word == "Draft") return core::paint_yellow(word);
  if (word == "Latest") return core::paint_green(word);
  if (word == "Pre release") return core::paint_cyan(word);
  return std::string(word);
}

// The words, painted.
inline std::vector<std::string> status_words(const api::Release& r) {
  auto w = status_word_texts(r);
  for (auto& word : w) word = paint_status_word(word);
  return w;
}

// browser_download_url, else the misspelt key, when present and not empty.
inline std::optional<std::string> download_link(const api::ReleaseAsset& a) {
  if (a.browser_download_url && !a.browser_download_url->empty()) return a.browser_download_url;
  if (a.brower_download_url && !a.brower_download_url->empty()) return a.brower_download_url;
  return std::nullopt;
}

inline std::int64_t assets_size(const api::Release& r) {
  std::int64_t sum = 0;
  if (r.assets)
    for (const auto& a : *r.assets) sum += a.size.value_or(0);
  return sum;
}

inline std::size_t asset_count(const api::Release& r) { return r.assets ? r.assets->size() : 0; }

inline std::string join(const std::vector<std::string>& v, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += sep;
    out += v[i];
  }
  return out;
}

}  // namespace quarn::cli::release
