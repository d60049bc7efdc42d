#include "api/client/url_display.h"

namespace quarn::api {

std::string redact_url(std::string_view url) {
  std::size_t scheme_end = url.find("://");
  // Without "://" the authority is taken to start at 0.
  std::size_t auth_start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
  std::size_t auth_end = url.find_first_of("/?#", auth_start);
  if (auth_end == std::string_view::npos) auth_end = url.size();
  std::string_view authority = url.substr(auth_start, auth_end - auth_start);
  // The last '@' ends the user information, so an earlier '@' inside it is dropped too.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::size_t cut = url.find_first_of("?#", auth_end);
  std::string out(url.substr(0, auth_start));
  out += authority;
  out += url.substr(auth_end, (cut == std::string_view::npos ? url.size() : cut) - auth_end);
  return out;
}

}  // namespace quarn::api
