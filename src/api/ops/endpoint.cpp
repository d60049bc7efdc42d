/*
 * Expands URL templates: "{}/{}/-/git/head" with a base and "g/r" gives the base followed by
 * "/g/r/-/git/head".
 */
#include "api/ops/endpoint.h"

namespace quarn::api::ops {

std::string fill_template(std::string_view tmpl, const std::string* parts, std::size_t n) {
  std::string out;
  out.reserve(tmpl.size() + 64);
  std::size_t used = 0;
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    // Once the parts run out, further "{}" are copied literally.
    if (tmpl[i] == '{' && i + 1 < tmpl.size() && tmpl[i + 1] == '}' && used < n) {
      out += parts[used++];
      ++i;
    } else {
      out += tmpl[i];
    }
  }
  return out;
}

}  // namespace quarn::api::ops
