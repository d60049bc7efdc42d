#pragma once
// Small helpers the end-to-end tests share (besides support/poll.h: a whole
// file's bytes, a wait for an event): a page of repositories that are new
// on every request (for walks against a server whose pages never repeat).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "support/poll.h"

namespace quarn::test {

// Page `n` of 2,000 repositories of some 300 bytes, all new on every request.
inline std::string endless_repo_page(long n) {
  // Large pages: the bound is met in a few hundred requests, so a walk to it
  // stays cheap on a starved machine.
  constexpr int kItems = 2000;
  std::string body = "[";
  for (int i = 0; i < kItems; ++i) {
    const long id = n * kItems + i;
    body += fmt::format(
        R"({}{{"id":"{}","path":"g/r{}","name":"r{}","description":"a repository among many, new on every page",)"
        R"("star_count":{},"languages":{{"language":"C++"}},"last_updated_at":{{"time":"2025-01-02T03:04:05Z",)"
        R"("valid":true}}}})",
        i ? "," : "", id, id, id, id % 1000);
  }
  return body + "]";
}

}  // namespace quarn::test
