/*
 * Holds the parsed arguments of the user subcommands as plain records, with one variant for
 * whichever subcommand was chosen. A QUARN_ARGS line after each record names its fields for the
 * extraction layer, or says that it has none. Optional fields keep "not given" apart from an empty
 * text, while plain strings belong to arguments that are required.
 */
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/tree/extract.h"

namespace quarn::cli::user {

struct MeArgs {};
QUARN_ARGS_EMPTY(MeArgs)

struct ShowArgs {
  std::string username;
};
QUARN_ARGS(ShowArgs, username)

struct UpdateArgs {
  std::optional<std::string> nickname;
  std::optional<std::string> bio;
  std::optional<std::string> company;
  std::optional<std::string> location;
  std::optional<std::string> address;
  std::optional<std::string> site;
  std::optional<std::string> name;
  std::optional<std::string> social_mp;
  std::optional<std::string> social_mp_qrcode;
  std::optional<std::string> readme_repo_path;
};
// The macro repeats the field names by hand, so a field added to the struct has to be added here
// as well.
QUARN_ARGS(UpdateArgs, nickname, bio, company, location, address, site, name, social_mp, social_mp_qrcode,
           readme_repo_path)

struct EmailsArgs {};
QUARN_ARGS_EMPTY(EmailsArgs)

struct FollowersArgs {
  std::optional<std::string> username;
  // Same value as the default declared for --limit.
  uint32_t limit = 100;
};
QUARN_ARGS(FollowersArgs, username, limit)

struct FollowingArgs {
  std::optional<std::string> username;
  uint32_t limit = 100;
};
QUARN_ARGS(FollowingArgs, username, limit)

struct StarredReposArgs {
  std::optional<std::string> username;
  std::optional<std::string> search;
  std::optional<std::string> order_by;
};
QUARN_ARGS(StarredReposArgs, username, search, order_by)

struct ActivitiesArgs {
  std::optional<std::string> username;
  std::optional<std::string> date;
};
QUARN_ARGS(ActivitiesArgs, username, date)

struct CalendarArgs {
  std::optional<std::string> username;
  std::optional<std::string> year;
};
QUARN_ARGS(CalendarArgs, username, year)

struct ActivityDetailArgs {
  std::optional<std::string> username;
  std::string activity_type;
  std::string repo;
  std::string date;
};
QUARN_ARGS(ActivityDetailArgs, username, activity_type, repo, date)

struct UserCommand {
  // A default-constructed UserCommand holds MeArgs, the first alternative.
  std::variant<MeArgs, ShowArgs, UpdateArgs, EmailsArgs, FollowersArgs, FollowingArgs, StarredReposArgs,
               ActivitiesArgs, CalendarArgs, ActivityDetailArgs>
      cmd;
  // Runs parallel to the variant: words[4] is "followers" and alternative 4 is FollowersArgs.
  // Insert or reorder in both together. The size is fixed by hand too, and one set too large would
  // compile and leave an empty word at the end.
  static constexpr std::array<std::string_view, 10> words{"me",        "show",     "update",         "emails",
                                                          "followers", "following", "starred-repos", "activities",
                                                          "calendar",  "activity-detail"};
};

}  // namespace quarn::cli::user
