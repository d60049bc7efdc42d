#pragma once
// What the three AI-request commands share: the 404 answer in their own words.
#include <utility>

#include "api/client/error.h"
#include "util/error.h"

namespace quarn::cli::build {

// Runs the request; a 404 means there is nothing recorded for the pipeline.
template <class Fn>
auto ai_request(Fn&& fn) {
  try {
    return std::forward<Fn>(fn)();
  } catch (const api::ApiError& e) {
    if (e.is(api::ApiError::Kind::NotFound) || (e.is(api::ApiError::Kind::HttpStatus) && e.status() == 404))
      throw Error("该流水线没有 AI 用量记录（或 SN / 流水线 ID 不存在）");
    throw;
  }
}

}  // namespace quarn::cli::build
