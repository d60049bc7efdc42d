/*
 * Declares plain data records for Git data, each member tied to its JSON key and C++ type. The
 * records nest by value: Signature, CommitObjectTree and CommitObjectVerification go into
 * CommitObject, that goes into Commit, and Commit goes into ApiTag and BranchDetail. A record
 * therefore has to stand above the ones that hold it. The codec list in git.cpp names every record
 * declared here, so a new one needs an entry there too.
 */
#pragma once
// Git objects as the platform reports them: commits, tags, branches, the head
// branch, and what the platform keeps beside them (commit assets, annotations).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "api/records/users.h"
#include "json/record.h"
#include "json/value.h"

namespace quarn::api {

// The date stays text and is not parsed here, so code that orders by time has to parse it first.
QUARN_RECORD(Signature, "Signature", (date, "date", std::string), (email, "email", std::string),
             (name, "name", std::string));

QUARN_RECORD(CommitObjectTree, "CommitObjectTree", (sha, "sha", std::string));

QUARN_RECORD(CommitParent, "CommitParent", (sha, "sha", std::string));

// Has the same members as TagObjectVerification, but the two are separate types: one cannot be
// assigned to the other, and a member added to one does not appear in the other.
QUARN_RECORD(CommitObjectVerification, "CommitObjectVerification", (payload, "payload", std::string),
             (reason, "reason", std::string), (signature, "signature", std::string), (verified, "verified", bool),
             (verified_at, "verified_at", std::string));

QUARN_RECORD(TagObjectVerification, "TagObjectVerification", (payload, "payload", std::string),
             (reason, "reason", std::string), (signature, "signature", std::string), (verified, "verified", bool),
             (verified_at, "verified_at", std::string));

// Author and committer are Signatures here, the name, e-mail and date written in the Git commit,
// not platform accounts.
QUARN_RECORD(CommitObject, "CommitObject", (author, "author", Signature),
             (comment_count, "comment_count", std::int64_t), (committer, "committer", Signature),
             (message, "message", std::string), (tree, "tree", CommitObjectTree),
             (verification, "verification", CommitObjectVerification));

// Two authors are reachable: `author` is a platform UserInfo, while `commit.author` is the
// Signature inside the Git object. The hash is only at this level, as CommitObject has none. In
// Git a root commit has no parents and a merge has two or more, so check `parents` before taking
// its first element.
QUARN_RECORD(Commit, "Commit", (author, "author", UserInfo), (commit, "commit", CommitObject),
             (committer, "committer", UserInfo), (parents, "parents", std::vector<CommitParent>),
             (sha, "sha", std::string));

// `verification` belongs to the tag; the one for the commit is at `commit.commit.verification`.
QUARN_RECORD(ApiTag, "ApiTag", (commit, "commit", Commit), (name, "name", std::string), (target, "target", std::string),
             (target_type, "target_type", std::string), (verification, "verification", TagObjectVerification));

// A branch-list entry keeps its head commit as free JSON, whatever its shape.
QUARN_RECORD(Branch, "Branch", (commit, "commit", json::Value), (locked, "locked", bool), (name, "name", std::string),
             (protected_, "protected", bool));

// Same keys as Branch, but the commit is a typed Commit. The member is `protected_` because
// `protected` is a C++ keyword; the JSON key has no underscore.
QUARN_RECORD(BranchDetail, "BranchDetail", (commit, "commit", Commit), (locked, "locked", bool),
             (name, "name", std::string), (protected_, "protected", bool));

// Carries no commit, so the head hash has to come from another record.
QUARN_RECORD(HeadRef, "HeadRef", (name, "name", std::string), (protected_, "protected", bool));

// Sizes and counts are 64-bit, so a file above 2,147,483,647 bytes still fits.
QUARN_RECORD(CommitAsset, "CommitAsset", (author, "author", UserInfo), (content_type, "content_type", std::string),
             (created_at, "created_at", std::string), (download_count, "download_count", std::int64_t),
             (hash_algo, "hash_algo", std::string), (hash_value, "hash_value", std::string), (id, "id", std::string),
             (name, "name", std::string), (path, "path", std::string), (size_in_byte, "size_in_byte", std::int64_t),
             (updated_at, "updated_at", std::string));

// The expiry is a number with no start time beside it, so a caller that keeps the record must note
// when it arrived.
QUARN_RECORD(CommitAssetUploadURL, "CommitAssetUploadURL", (expires_in_sec, "expires_in_sec", std::int64_t),
             (upload_url, "upload_url", std::string), (verify_url, "verify_url", std::string));

// `meta` is free JSON per entry; a name repeated inside it keeps the last value.
QUARN_RECORD(TagAnnotation, "TagAnnotation", (key, "key", std::string),
             (meta, "meta", std::map<std::string, json::Value>), (value, "value", std::string));

// std::map orders `meta` by key, so entries that arrive as "b", "a" are iterated as "a", "b".
QUARN_RECORD(CommitAnnotation, "CommitAnnotation", (key, "key", std::string),
             (meta, "meta", std::map<std::string, json::Value>), (value, "value", std::string));

QUARN_RECORD(CommitAnnotationInBatch, "CommitAnnotationInBatch",
             (annotations, "annotations", std::vector<CommitAnnotation>), (commit_hash, "commit_hash", std::string));

}  // namespace quarn::api
