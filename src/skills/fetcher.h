#pragma once
// A skill's files in a repository: the skill folders below skills/, a
// depth-first walk of one of them and the download of every file found, all
// at one ref and within fixed depth, count and size limits.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::api {
struct ApiClient;
}

namespace quarn::skills {

inline constexpr int kMaxDepth = 5;
inline constexpr std::size_t kMaxFiles = 200;
inline constexpr std::size_t kMaxFileBytes = 5242880;
inline constexpr std::size_t kMaxTotalBytes = 52428800;

struct DiscoveredSkillFile {
  std::string path;      // in the repository
  std::string rel_path;  // below the skill folder
  std::string sha;       // as the listing gives it, or empty
};

struct FetchedSkillFile {
  std::string path;     // the discovered file's rel_path
  std::string content;  // the bytes as served
  std::string sha;
};

// Names starting with "." or "_" are hidden, except ".gitignore".
bool is_hidden_entry_name(std::string_view name);

// Repository paths of the skill folders below skills/, in listing order.
std::vector<std::string> list_skill_dirs(const api::ApiClient& client, std::string_view repo, std::string_view ref);

// The text after the last "/".
std::string skill_name_of_dir(std::string_view dir);

// Every file below `skill_dir`, sorted by rel_path. Throws quarn::Error.
std::vector<DiscoveredSkillFile> discover_skill_files(const api::ApiClient& client, std::string_view repo,
                                                      std::string_view skill_dir, std::string_view ref);

// The files' bytes, one request after the other, in the order given.
std::vector<FetchedSkillFile> download_skill_files(const api::ApiClient& client, std::string_view repo,
                                                   std::string_view ref, const std::vector<DiscoveredSkillFile>& files);

}  // namespace quarn::skills
