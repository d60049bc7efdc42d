#pragma once
// The AI coding tools skills are installed for: their project skills folders
// and how to tell that one is installed on this machine.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::skills {

struct AgentDetect {
  enum Kind { HomePath, XdgConfigPath, CwdOrHomePath, CodexHome, ClaudeConfigDir, VibeHome, OpenClawHome, Never };
  Kind kind;
  std::string_view path;  // for the three path rules
};

struct AgentSpec {
  std::string_view id;
  std::string_view display_name;
  std::string_view project_skills_dir;  // relative to the install base
  AgentDetect detect;
};

// The fixed table of known agents, in its order.
std::span<const AgentSpec> agent_table();

// Exact, case-sensitive.
const AgentSpec* find_agent_by_id(std::string_view id);

// Agents whose rule finds them installed, in table order.
std::vector<const AgentSpec*> detect_installed_agents();

// The variable's value trimmed when set and not blank, else <home>/<fallback>.
std::filesystem::path env_dir_or_home(const char* variable, std::string_view fallback);

// The home folder, or the empty path (paths then become relative).
std::filesystem::path home_dir_or_empty();

// The targets of --agent (a comma list), or the detected agents without it.
// Throws quarn::Error.
std::vector<const AgentSpec*> select_skill_agents(const std::optional<std::string>& agent);

}  // namespace quarn::skills
