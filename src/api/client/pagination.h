#pragma once
// The one page walk of the list requests: pages 1, 2, ... of one size until
// the walk's rule says the list is complete. Each list keeps its own rule.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>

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

// The digest of a page's items: of their compact JSON text (records,
// json::Value), or of each item's own hash (numbers and texts).
template <class List>
std::uint64_t page_digest(const List& items) {
  using Item = typename List::value_type;
  if constexpr (std::is_arithmetic_v<Item> || std::is_same_v<Item, std::string>) {
    std::uint64_t h = items.size();
    for (const auto& item : items) h = (h ^ std::hash<Item>{}(item)) * 0x100000001b3ULL;
    return h;
  } else {
    return body_digest(json::encode_compact(items));
  }
}

// When a page walk ends. Whatever the rule, a failed page ends the walk with
// that failure and nothing gathered is returned.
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
// fetch returns the page's list, or a DigestedPage of it.
template <class Fetch, class Keep = KeepEvery>
auto walk_pages(const PageRule& rule, Fetch&& fetch, Keep&& keep = {})
    -> detail::PageList<std::decay_t<decltype(fetch(std::int64_t{1}, std::int64_t{1}))>> {
  using Fetched = std::decay_t<decltype(fetch(std::int64_t{1}, std::int64_t{1}))>;
  using List = detail::PageList<Fetched>;
  List all;
  const auto full = [&] { return rule.limit && static_cast<std::int64_t>(all.size()) >= *rule.limit; };
  if (full()) return all;
  std::unordered_set<std::uint64_t> seen;
  for (std::int64_t page = 1;; ++page) {
    constexpr bool digested = detail::IsDigestedPage<Fetched>::value;
    Fetched fetched = fetch(page, rule.page_size);
    List& items = [&]() -> List& {
      if constexpr (digested) return fetched.items;
      else return fetched;
    }();
    const std::size_t n = items.size();
    if (rule.stop_on_repeat && n > 0) {
      std::uint64_t digest = 0;
      if constexpr (digested) digest = fetched.digest;
      else digest = page_digest(items);
      if (!seen.insert(digest).second) break;
    }
    for (auto& item : items) {
      if (full()) break;
      if (!keep(std::as_const(item))) continue;
      all.push_back(std::move(item));
    }
    const bool last = rule.last_page ? rule.last_page(n, all.size()) : n < static_cast<std::size_t>(rule.page_size);
    if (last || full()) break;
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
