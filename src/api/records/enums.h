#pragma once
// Small closed value sets shared by the platform's records. Text enumerations
// are read and written as their texts (exact case); coded ones as integers
// restricted to the listed codes.
#include <string_view>

#include "json/record.h"

namespace quarn::api {

QUARN_TEXT_ENUM(Visibility, (Private, "Private"), (Public, "Public"), (Secret, "Secret"));

QUARN_TEXT_ENUM(AssetRecordType, (SlugImg, "slug_img"), (SlugFile, "slug_file"), (RepoRelease, "repo_release"),
                (RepoCommit, "repo_commit"), (IssueImg, "issue_img"), (IssueFile, "issue_file"), (PullImg, "pull_img"),
                (PullFile, "pull_file"), (Unknown, "unknown"));

QUARN_TEXT_ENUM(AccessRole, (Unknown, "Unknown"), (Guest, "Guest"), (Reporter, "Reporter"), (Developer, "Developer"),
                (Master, "Master"), (Owner, "Owner"));

QUARN_TEXT_ENUM(MemberChannel, (Invite, "invite"), (DirectAdd, "direct_add"), (Transfer, "transfer"),
                (AdminAdd, "admin_add"));

// Repository status: 0 active, 1 archived, 2 being forked.
QUARN_CODE_ENUM(RepoStatus, 0, 1, 2);
// User and resource types: the codes are kept and written back, never interpreted.
QUARN_CODE_ENUM(UserType, 0, 1, 2, 3, 4);
QUARN_CODE_ENUM(ResourceType, 0, 1, 2, 3, 4);

inline constexpr RepoStatus kRepoActive{0};
inline constexpr RepoStatus kRepoArchived{1};
inline constexpr RepoStatus kRepoForking{2};

// Display names that tables print (JSON output always carries the texts).
constexpr std::string_view display_name(Visibility v) {
  switch (v) {
    case Visibility::Private: return "VisibilityPrivate";
    case Visibility::Public: return "VisibilityPublic";
    case Visibility::Secret: return "VisibilitySecret";
  }
  return "";
}

constexpr std::string_view display_name(AssetRecordType t) {
  switch (t) {
    case AssetRecordType::SlugImg: return "AssetSlugImg";
    case AssetRecordType::SlugFile: return "AssetSlugFile";
    case AssetRecordType::RepoRelease: return "AssetRepoRelease";
    case AssetRecordType::RepoCommit: return "AssetRepoCommit";
    case AssetRecordType::IssueImg: return "AssetIssueImg";
    case AssetRecordType::IssueFile: return "AssetIssueFile";
    case AssetRecordType::PullImg: return "AssetPullImg";
    case AssetRecordType::PullFile: return "AssetPullFile";
    case AssetRecordType::Unknown: return "AssetUnknown";
  }
  return "";
}

// The wire text of a text enumeration ("Private", "slug_img", "Owner", ...).
template <class E>
requires json::detail::IsTextEnum<E>
constexpr std::string_view to_text(E e) { return json::enum_text(e); }

}  // namespace quarn::api
