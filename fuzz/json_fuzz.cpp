// Fuzzes the JSON reader through free values and a few record types. Besides
// "no crash", it checks that whatever reads also writes back to text that
// reads as the same thing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/records/builds.h"
#include "api/records/git.h"
#include "api/records/releases.h"
#include "api/records/repos.h"
#include "json/reader.h"
#include "json/record.h"
#include "json/record_codec.h"
#include "json/writer.h"

namespace {

using namespace quarn;

// Feeds each input to the JSON code as a free value, through a reader that only skips, and as
// several record types, one of them made here to gather the lenient field types and a double.
// Input that is refused with a JsonError ends just that check, while a value that changes on being
// written and read again aborts.
QUARN_RECORD(FuzzLenient, "FuzzLenient", (i, "i", json::LenientInt), (b, "b", json::LenientBool),
             (l, "l", json::LenientTextList), (t, "t", json::NullableTime), (d, "d", double));
QUARN_RECORD_CODEC(FuzzLenient)

template <class T>
void round_trip(std::string_view text) {
  T first;
  try {
    first = json::decode<T>(text);
  } catch (const json::JsonError&) {
    return;
  }
  // Outside the try on purpose: text the encoder wrote itself must be readable, so an error here
  // escapes and counts as a crash.
  T second = json::decode<T>(json::encode_compact(first));
  // Compares records, not text, since lenient fields and spacing may be written differently from
  // the input.
  if (!(first == second)) std::abort();
  (void)json::write_pretty(json::to_value(first));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    json::Value v = json::parse(text);
    std::string compact = json::write_compact(v);
    if (!(json::parse(compact) == v)) std::abort();
    if (!(json::parse(json::write_pretty(v)) == v)) std::abort();
    (void)json::describe(v);
  } catch (const json::JsonError&) {}
  {
    // Walks the same text without building a value.
    json::Reader r(text);
    try {
      r.skip_value();
      r.finish();
    } catch (const json::JsonError&) {}
  }
  round_trip<api::Repos4User>(text);
  round_trip<std::vector<api::Release>>(text);
  round_trip<api::BuildLogsResult>(text);
  round_trip<api::BuildStatusResult>(text);
  round_trip<std::vector<api::CommitAnnotation>>(text);
  round_trip<api::User>(text);
  round_trip<FuzzLenient>(text);
  return 0;
}
