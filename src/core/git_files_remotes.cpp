#include "core/git_files_remotes.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/git_files_syntax.h"

namespace quarn::core::git_files_detail {
namespace {

// The insteadOf texts, found by the longest that starts a URL. Texts are kept
// by length and a hash of their bytes, and a URL's prefixes are hashed in one
// pass, so a URL costs its own length however many texts there are.
class PrefixTable {
 public:
  PrefixTable() {
    std::random_device rd;
    base_ = (static_cast<std::uint64_t>(rd()) << 20 | rd()) % (kMod - 256) + 256;
  }
  // The first of equal texts stays.
  void add(std::string_view text, const std::string* base) {
    auto& bucket = texts_[hash_of(text)];
    for (const auto& t : bucket)
      if (t.text == text) return;
    bucket.push_back({text, base});
    if (lengths_.size() <= text.size()) lengths_.resize(text.size() + 1);
    lengths_[text.size()] = true;
  }
  bool empty() const { return texts_.empty(); }
  // The length of the longest text that starts url, and its base.
  std::optional<std::pair<std::size_t, const std::string*>> longest(std::string_view url) const {
    std::size_t top = std::min(url.size(), lengths_.empty() ? 0 : lengths_.size() - 1);
    prefix_.assign(1, 0);
    for (std::size_t i = 0; i < top; ++i) prefix_.push_back(step(prefix_.back(), url[i]));
    for (std::size_t len = top + 1; len-- > 0;) {
      if (!lengths_[len]) continue;
      auto it = texts_.find(mix(prefix_[len], len));
      if (it == texts_.end()) continue;
      for (const auto& t : it->second)
        if (url.substr(0, len) == t.text) return std::pair(len, t.base);
    }
    return std::nullopt;
  }

 private:
  static constexpr std::uint64_t kMod = (std::uint64_t{1} << 61) - 1;
  struct Text {
    std::string_view text;
    const std::string* base;
  };
  std::uint64_t step(std::uint64_t h, char c) const {
    auto m = static_cast<unsigned __int128>(h) * base_ + static_cast<unsigned char>(c) + 1;
    return static_cast<std::uint64_t>(m % kMod);
  }
  static std::uint64_t mix(std::uint64_t h, std::size_t len) { return h ^ (len * 0x9e3779b97f4a7c15u); }
  std::uint64_t hash_of(std::string_view text) const {
    std::uint64_t h = 0;
    for (char c : text) h = step(h, c);
    return mix(h, text.size());
  }
  std::uint64_t base_;
  std::unordered_map<std::uint64_t, std::vector<Text>> texts_;
  std::vector<bool> lengths_;
  mutable std::vector<std::uint64_t> prefix_;
};

}  // namespace

std::vector<GitRemoteEntry> remotes_of(const std::vector<GitConfigEntry>& config) {
  struct Rewrite {
    std::string base;
    std::vector<std::string_view> instead_of;
  };
  // By name, so that each key costs one look-up however many remotes there are.
  std::unordered_map<std::string_view, std::optional<std::string_view>> remotes;  // the first URL
  std::unordered_map<std::string_view, Rewrite> rewrites;
  std::vector<const Rewrite*> rewrite_order;
  for (const auto& e : config) {
    auto k = split_key(e.key);
    if (!k.sub) continue;
    if (k.section == "url" && k.name == "insteadof" && e.value) {
      auto [it, added] = rewrites.try_emplace(*k.sub, Rewrite{std::string(*k.sub), {}});
      if (added) rewrite_order.push_back(&it->second);
      it->second.instead_of.push_back(*e.value);
    } else if (k.section == "remote") {
      // Any key of the subsection makes the remote, with or without a URL.
      auto& url = remotes[*k.sub];
      if (k.name == "url" && e.value && !url) url = *e.value;
    }
  }
  // The longest matching insteadOf wins; of equal ones, the first base in reading order.
  PrefixTable table;
  for (const auto* r : rewrite_order)
    for (auto from : r->instead_of) table.add(from, &r->base);
  auto alias = [&](std::string_view url) {
    auto hit = table.empty() ? std::nullopt : table.longest(url);
    return hit ? *hit->second + std::string(url.substr(hit->first)) : std::string(url);
  };
  std::vector<GitRemoteEntry> out;
  out.reserve(remotes.size());
  for (const auto& [name, url] : remotes)
    out.push_back({std::string(name), url ? std::optional(alias(*url)) : std::nullopt});
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

}  // namespace quarn::core::git_files_detail
