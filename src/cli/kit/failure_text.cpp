#include "cli/kit/failure_text.h"

#include "api/client/error.h"
#include "util/error.h"

namespace quarn::cli {

std::string failure_text(const std::exception& e) {
  // An API error's text is whole already; its causes repeat the transport's.
  if (const auto* api = dynamic_cast<const api::ApiError*>(&e)) return api->message();
  if (const auto* error = dynamic_cast<const Error*>(&e)) return error->chain();
  return e.what();
}

std::string failure_text(const std::exception_ptr& e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return failure_text(x);
  } catch (...) {}
  return "未知错误";
}

}  // namespace quarn::cli
