#pragma once
// Shared bits of the record tests: a body read as a record and written back
// compact, and the error text a body that does not fit the record gets.
#include <string>
#include <string_view>

#include "json/reader.h"
#include "json/record.h"
#include "json/writer.h"

namespace quarn::api::record_testing {

template <class T>
std::string out(std::string_view body) {
  return json::write_compact(json::to_value(json::decode<T>(body)));
}

template <class T>
std::string error_of(std::string_view text) {
  try {
    json::decode<T>(text);
  } catch (const json::JsonError& e) {
    return e.what();
  }
  return "<no error>";
}

}  // namespace quarn::api::record_testing
