#pragma once
// Where a skill comes from: a three-segment repository path or its address,
// optionally with "@ref", and the ref its files are fetched from.
#include <optional>
#include <string>
#include <string_view>

namespace quarn::api {
struct ApiClient;
}

namespace quarn::skills {

// The host named by a bare repository path: the built-in public host, not the
// configured domain.
std::string default_skill_host();

struct SkillSource {
  std::string host;  // as written in the address (port, user part kept), or default_skill_host()
  std::string owner;
  std::string group;
  std::string repo;  // without a trailing ".git"
  std::optional<std::string> ref;

  bool operator==(const SkillSource&) const = default;
};

// Throws quarn::Error with a message naming the source as given.
SkillSource parse_skill_source(std::string_view source);

// "owner/group/repo".
std::string format_skill_repo_path(const SkillSource& s);

// The source's host with any "user:password@" part removed, for showing and
// recording: credentials typed into an address are never written anywhere.
std::string display_host(std::string_view host);

// The explicit ref (trimmed), else the latest release's tag, else the default
// branch. Throws quarn::Error (a blank explicit ref, an unreadable head).
std::string resolve_skill_ref(const api::ApiClient& client, std::string_view repo_path,
                              const std::optional<std::string>& explicit_ref);

}  // namespace quarn::skills
