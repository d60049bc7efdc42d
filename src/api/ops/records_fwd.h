#pragma once
// The records the operations return, declared in api/records. Only their names
// are needed to declare an operation; a caller includes the record headers of
// the results it reads.
namespace quarn::api {

struct Label;
struct PipelineSettings;
struct Repos4User;
struct OrganizationUnion;
struct Commit;
struct HeadRef;
struct Content;
struct CommitAsset;
struct PullRequest;
struct Pull;
struct UserInfo;
struct PullRequestComment;
struct Issue;
struct IssueDetail;
struct IssueComment;
struct UserIssue;
struct User;
struct UsersResult;
struct Release;
struct Badge;
struct BuildResult;
struct BuildLogsResult;
struct BuildStatusResult;
struct WorkspaceListResult;
struct WorkspaceDeleteResult;

}  // namespace quarn::api
