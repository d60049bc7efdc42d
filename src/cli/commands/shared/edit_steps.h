#pragma once
// The edit commands of pull requests and issues turn each requested change
// into an independent step, run every step at once, and report each one in
// the order the steps were built, whatever order they finish in.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/client/client.h"
#include "api/ops/endpoint.h"
#include "core/context.h"

namespace quarn::cli::shared {

// One change: a fixed label and the work, which throws on failure.
struct EditStep {
  std::string label;
  std::function<void()> run;
};

struct StepOutcome {
  std::string label;
  std::optional<std::string> error;  // the failure's top message; none on success
};

namespace detail {

constexpr std::string_view method_text(api::ops::Method m) {
  switch (m) {
    case api::ops::Method::GET: return "GET";
    case api::ops::Method::POST: return "POST";
    case api::ops::Method::PUT: return "PUT";
    case api::ops::Method::PATCH: return "PATCH";
    case api::ops::Method::DELETE: return "DELETE";
  }
  return "GET";
}

template <class Ep>
struct RowTraits {
  static constexpr api::ops::Method method = Ep::method;
  using Result = typename Ep::result_type;
  using Body = typename Ep::body_type;
};

}  // namespace detail

// A step's answer: a 2xx answer with an empty body (such as 204) is success;
// any other 2xx body must decode as T (void: any 2xx is success); a
// non-success status is the client's API error.
template <class T>
void check_step_answer(api::Response resp) {
  if constexpr (std::is_void_v<T>) {
    api::ensure_success(std::move(resp));
  } else {
    if (resp.is_success() && !resp.body_error && resp.body.empty()) return;
    (void)api::decode_response<T>(std::move(resp));
  }
}

// Sends the request of an endpoint row once, to `url` (made by the row's
// url()), with `body` for rows that carry one, and checks the answer by the
// row's result record.
template <class Ep, class... B>
void send_step_request(const api::ApiClient& c, const Ep& row, const std::string& url, const B&... body) {
  using Row = detail::RowTraits<std::remove_cvref_t<Ep>>;
  using RowBody = typename Row::Body;
  static_assert(sizeof...(B) == (std::is_same_v<RowBody, api::NoBody> ? 0u : 1u),
                "a body is given exactly when the row has one");
  (void)row;
  std::optional<std::string> encoded;
  if constexpr (sizeof...(B) == 1) encoded = api::encode_body<RowBody>(body...);
  check_step_answer<typename Row::Result>(api::send_once(c, detail::method_text(Row::method), url, std::move(encoded)));
}

// A single-request step. The client is shared read-only and must outlive the
// step; the url and body are the step's own copies.
template <class Ep, class... B>
EditStep request_step(std::string label, const api::ApiClient& c, const Ep& row, std::string url, B... body) {
  return EditStep{std::move(label), [&c, &row, url = std::move(url), ... body = std::move(body)] {
                    send_step_request(c, row, url, body...);
                  }};
}

// The remove-label step: one DELETE per name, strictly one after another;
// the first failure stops the walk with "删除 {name} 失败: {error}" (labels
// already removed stay removed). `url_of` makes the row's URL for a name.
template <class Ep>
EditStep remove_labels_step(std::string label, const api::ApiClient& c, const Ep& row, std::vector<std::string> names,
                            std::function<std::string(const std::string&)> url_of) {
  return EditStep{std::move(label), [&c, &row, names = std::move(names), url_of = std::move(url_of)] {
                    for (const auto& name : names) {
                      try {
                        send_step_request(c, row, url_of(name));
                      } catch (const quarn::Error& e) {
                        throw quarn::Error(std::string("删除 ") + name + " 失败: " + e.message());
                      }
                    }
                  }};
}

// Runs every step at the same time and waits for all of them; one failure
// neither cancels nor delays another. Outcomes come back in step order.
std::vector<StepOutcome> run_steps(std::vector<EditStep> steps);

// The edit command's run: "⚙ 正在并发执行 {n} 个修改操作..." on standard error,
// every step at once, then "✓ 已更新 {label}" for each success and
// "✗ {label} 失败：{error}" for each failure (each in step order, successes
// first), then `page_url` and a line break on standard output. Throws
// "{failed} 个修改操作失败（成功 {ok}）" when any step failed.
void run_edit_steps(const core::Context& ctx, std::vector<EditStep> steps, std::string_view page_url);

}  // namespace quarn::cli::shared
