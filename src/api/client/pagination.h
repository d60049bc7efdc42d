#pragma once
// The one page walk of the list requests: pages 1, 2, ... of one size until
// the walk's rule says the list is complete. Each list keeps its own rule.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "json/record.h"

namespace quarn::api {

inline constexpr std::int64_t kPageSize = 100;

// A page of a walk with the digest it is told apart by: a fetch may return
// one to have its pages recognised by the digest of the body it read (the
// api command) rather than by one the walk works out from the items.
template <class List>
struct DigestedPage {
  List items;
  std::uint64_t digest = 0;
};

// The digest of a response body, for DigestedPage.
inline std::uint64_t body_digest(std::string_view body) { return std::hash<std::string_view>{}(body); }

namespace detail {
// Items counted by the length of their compact JSON text: records.
template <class Item>
inline constexpr bool kByText =
    !std::is_arithmetic_v<Item> && !std::is_same_v<Item, std::string> && !std::is_same_v<Item, json::Value>;
}  // namespace detail

// The digest of a page's items: of their compact JSON texts (records,
// json::Value), or of each item's own hash (numbers and texts). For records,
// `text_sizes` (when given) receives each item's text length, which the walk
// counts it by, so that each item is written once.
template <class List>
std::uint64_t page_digest(const List& items, std::vector<std::size_t>* text_sizes = nullptr) {
  using Item = typename List::value_type;
  std::uint64_t h = items.size();
  const auto mix = [&h](std::uint64_t x) { h = (h ^ x) * 0x100000001b3ULL; };
  if constexpr (std::is_arithmetic_v<Item> || std::is_same_v<Item, std::string>) {
    for (const auto& item : items) mix(std::hash<Item>{}(item));
  } else if constexpr (detail::kByText<Item>) {
    if (text_sizes) text_sizes->clear();
    for (const auto& item : items) {
      const std::string text = json::encode_compact(item);
      mix(body_digest(text));
      if (text_sizes) text_sizes->push_back(text.size());
    }
  } else {
    for (const auto& item : items) mix(body_digest(json::encode_compact(item)));
  }
  return h;
}

// What every walk may hold, in bytes as held_bytes counts its kept items:
// some 70,000 repositories of a star list or four million short texts, far
// beyond any real listing, yet a platform that serves new pages without end
// (one that ignores `page` and changes a counter in every item) is stopped
// long before memory runs out: with the page in flight and the output built
// from the list, a command stays well under 1 GiB.
inline constexpr std::size_t kWalkHoldBytes = std::size_t{256} << 20;

// The bound in force: kWalkHoldBytes. A test program may link a smaller one
// of its own in place of this weak definition; the shipped program has no
// other and no way to change it.
std::size_t walk_hold_bytes();

// The message of a list walk past the bound: the bound ("256 MiB") and the page.
inline constexpr std::string_view kWalkOverBound = "分页结果超过上限 {}（page={}）；请缩小查询范围";

// The error of a walk past `bound` bytes at `page`: `message` filled with the
// bound as a size text and the page number.
[[noreturn]] void throw_over_bound(std::string_view message, std::size_t bound, std::int64_t page);

// "256 MiB" for whole mebibytes, else "N 字节".
std::string bound_text(std::size_t bytes);

namespace detail {
// Hands the pages of freed heap blocks back to the system: a page list freed
// in the middle of the heap stays resident otherwise, while the list it was
// moved into grows beside it.
void give_back_freed_pages();
// What an allocation of `n` bytes takes from the heap: with its header,
// rounded up to 16 bytes, at least 32.
constexpr std::size_t heap_block(std::size_t n) {
  return n == 0 ? 0 : std::max<std::size_t>(32, (n + 8 + 15) & ~std::size_t{15});
}
// Bytes a text holds outside itself: its buffer, unless kept inline.
inline std::size_t text_heap(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* self = reinterpret_cast<const unsigned char*>(&s);
  return p >= self && p < self + sizeof s ? 0 : heap_block(s.capacity() + 1);
}
// Bytes a JSON value holds outside itself: its texts, and the slots and
// contents of its arrays and objects (a parsed value costs several times its
// text, so its text would undercount it).
std::size_t value_heap(const json::Value& v);
}  // namespace detail

// What the walk counts for one kept item: its slot twice (in its page, and in
// the one list the pages are joined into, both held while they are joined),
// and what it holds outside itself: a text's buffer, a JSON value's parts, or
// for a record the length of its compact JSON text, which its texts and lists
// take about as much as.
template <class Item>
std::size_t held_bytes(const Item& item) {
  constexpr std::size_t slot = 2 * sizeof(Item);
  if constexpr (std::is_arithmetic_v<Item>) return slot;
  else if constexpr (std::is_same_v<Item, std::string>) return slot + detail::text_heap(item);
  else if constexpr (std::is_same_v<Item, json::Value>) return slot + detail::value_heap(item);
  else return slot + json::encode_compact(item).size();
}
// The same for a record whose text length is known.
template <class Item>
std::size_t held_bytes(const Item&, std::size_t text_size) {
  return 2 * sizeof(Item) + text_size;
}

// What the walk counts for each page it takes beyond its items: the page's
// list in the walk's list of pages (twice, for its growth), the header of its
// block of items, and its digest with its node and bucket in the set of
// digests. A platform may serve pages of one item.
template <class List>
inline constexpr std::size_t kPageHeld = 2 * sizeof(List) + 16 * sizeof(void*);

// What a page of `items`, all kept, counts towards the bound.
template <class List>
std::size_t page_held_bytes(const List& items) {
  std::size_t bytes = kPageHeld<List>;
  for (const auto& item : items) bytes += held_bytes(item);
  return bytes;
}

// When a page walk ends. Whatever the rule, a failed page ends the walk with
// that failure and nothing gathered is returned; so does a walk whose kept
// items would hold more than walk_hold_bytes().
struct PageRule {
  // The page size asked for.
  std::int64_t page_size = kPageSize;
  // At most this many items are kept (the rest of a page is dropped) and no
  // page is asked for once they are held; 0 or less asks for none. None: no
  // bound.
  std::optional<std::int64_t> limit;
  // A non-empty page equal to any page before it ends the walk and is not
  // kept: a platform that ignores the page parameter, or that answers two
  // pages in turn, would otherwise be walked forever. Pages are compared by
  // a 64-bit digest, so the walk holds 8 bytes per page, not the pages.
  bool stop_on_repeat = true;
  // Whether the page just taken was the last, from its number of items and
  // the number kept so far. None: a page shorter than `page_size` is the last.
  std::function<bool(std::size_t page_items, std::size_t kept)> last_page;
  // The error past the bound (see throw_over_bound): a command with a
  // message of its own names it here.
  std::string_view over_bound = kWalkOverBound;
};

// Keeps every item of a page.
struct KeepEvery {
  template <class T>
  bool operator()(const T&) const {
    return true;
  }
};

namespace detail {
template <class T>
struct IsDigestedPage : std::false_type {};
template <class List>
struct IsDigestedPage<DigestedPage<List>> : std::true_type {};
template <class T>
struct PageListOf {
  using type = T;
};
template <class List>
struct PageListOf<DigestedPage<List>> {
  using type = List;
};
// The list a fetch's result holds.
template <class Fetched>
using PageList = typename PageListOf<Fetched>::type;
}  // namespace detail

// Calls fetch(page, rule.page_size) for page 1, 2, ... and gathers, in page
// order, the items that keep(item) accepts, until `rule` ends the walk.
// fetch returns the page's list, or a DigestedPage of it. The kept items of
// each page stay in that page's own list until the walk ends, and are then
// moved into one, each page freed and given back as it goes: a list grown
// item by item would hold up to three times its items while it grows, and
// the pages kept resident beside the list twice.
template <class Fetch, class Keep = KeepEvery>
auto walk_pages(const PageRule& rule, Fetch&& fetch, Keep&& keep = {})
    -> detail::PageList<std::decay_t<decltype(fetch(std::int64_t{1}, std::int64_t{1}))>> {
  using Fetched = std::decay_t<decltype(fetch(std::int64_t{1}, std::int64_t{1}))>;
  using List = detail::PageList<Fetched>;
  std::vector<List> pages;
  std::size_t kept = 0;
  const auto full = [&] { return rule.limit && static_cast<std::int64_t>(kept) >= *rule.limit; };
  if (full()) return List{};
  const std::size_t bound = walk_hold_bytes();
  std::size_t held = 0;
  std::unordered_set<std::uint64_t> seen;
  std::vector<std::size_t> text_sizes;
  for (std::int64_t page = 1;; ++page) {
    constexpr bool digested = detail::IsDigestedPage<Fetched>::value;
    Fetched fetched = fetch(page, rule.page_size);
    List& items = [&]() -> List& {
      if constexpr (digested) return fetched.items;
      else return fetched;
    }();
    const std::size_t n = items.size();
    using Item = typename List::value_type;
    constexpr bool by_text = detail::kByText<Item> && !digested;
    if (rule.stop_on_repeat && n > 0) {
      std::uint64_t digest = 0;
      if constexpr (digested) digest = fetched.digest;
      else digest = page_digest(items, by_text ? &text_sizes : nullptr);
      if (!seen.insert(digest).second) break;
    } else if constexpr (by_text) {
      page_digest(items, &text_sizes);
    }
    if (n > 0) {
      constexpr std::size_t page_cost = kPageHeld<List>;
      if (page_cost > bound - held) throw_over_bound(rule.over_bound, bound, page);
      held += page_cost;
    }
    // The page's kept items, moved to its front; the rest is dropped.
    std::size_t taken = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (full()) break;
      auto& item = items[i];
      if (!keep(std::as_const(item))) continue;
      std::size_t cost = 0;
      if constexpr (by_text) cost = held_bytes(std::as_const(item), text_sizes[i]);
      else cost = held_bytes(std::as_const(item));
      if (cost > bound - held) throw_over_bound(rule.over_bound, bound, page);
      held += cost;
      if (taken != i) items[taken] = std::move(item);
      ++taken;
      ++kept;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(taken), items.end());
    // A page keeps no spare slots: they would be held uncounted to the end.
    if (items.capacity() > taken) items.shrink_to_fit();
    if (taken > 0) pages.push_back(std::move(items));
    const bool last = rule.last_page ? rule.last_page(n, kept) : n < static_cast<std::size_t>(rule.page_size);
    if (last || full()) break;
  }
  if (pages.size() == 1) return std::move(pages.front());
  List all;
  all.reserve(kept);
  // What is freed is given back every few mebibytes: the list fills as the
  // pages go, and the two are not resident together.
  constexpr std::size_t kGiveBackEvery = std::size_t{8} << 20;
  std::size_t freed = 0;
  for (auto& p : pages) {
    for (auto& item : p) all.push_back(std::move(item));
    freed += p.capacity() * sizeof(typename List::value_type);
    List().swap(p);
    if (freed >= kGiveBackEvery) {
      detail::give_back_freed_pages();
      freed = 0;
    }
  }
  return all;
}

// `url` with page=N&page_size=S in its query, replacing any page or
// page_size already there. A fragment is dropped (it is never sent), so the
// parameters can never end up after a "#".
std::string page_url(std::string_view url, std::int64_t page, std::int64_t page_size);

// Every item of every page of 100, until a page holds fewer than 100 items or
// repeats any page before it (the repeat is not added again). The first error
// ends the walk and is passed on.
template <class Fetch>
auto paginate(Fetch&& fetch) -> detail::PageList<std::decay_t<decltype(fetch(std::int64_t{1}, std::int64_t{1}))>> {
  return walk_pages(PageRule{}, std::forward<Fetch>(fetch));
}

// The same walk for a list operation whose query record has `page` and
// `page_size`: fetch(query) is called with those two set on a copy of `query`.
template <class Query, class Fetch>
auto paginate_all(Query query, Fetch&& fetch) -> detail::PageList<std::decay_t<decltype(fetch(query))>> {
  return paginate([&](std::int64_t page, std::int64_t size) {
    query.page = page;
    query.page_size = size;
    return fetch(static_cast<const Query&>(query));
  });
}

}  // namespace quarn::api
