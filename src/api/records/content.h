/*
 * Describes what a repository holds at a path and how two refs differ. A comparison combines
 * Commit records from git.h with per-file patches, while a path read returns one Content that may
 * list TreeEntry children.
 */
#pragma once
// Comparisons of two refs, diff-hunk lines, and the content at a path.
#include <cstdint>
#include <string>
#include <vector>

#include "api/records/git.h"
#include "json/record.h"

namespace quarn::api {

QUARN_RECORD(CommitDiffFilePatch, "CommitDiffFilePatch", (additions, "additions", std::int64_t),
             (deletions, "deletions", std::int64_t), (mode, "mode", std::string), (name, "name", std::string),
             (patch, "patch", std::string), (path, "path", std::string),
             (previous_filename, "previous_filename", std::string), (previous_mode, "previous_mode", std::string),
             (status, "status", std::string));

// `total_commits` is a separate member, so do not assume it equals the length of `commits`.
QUARN_RECORD(CompareResponse, "CompareResponse", (base_commit, "base_commit", Commit),
             (commits, "commits", std::vector<Commit>), (files, "files", std::vector<CommitDiffFilePatch>),
             (head_commit, "head_commit", Commit), (merge_base_commit, "merge_base_commit", Commit),
             (total_commits, "total_commits", std::int64_t));

// The prefix is kept apart from the text, so rebuilding a patch line means joining `prefix` and
// `content`.
QUARN_RECORD(DiffLine, "DiffLine", (content, "content", std::string),
             (left_line_number, "left_line_number", std::int64_t), (prefix, "prefix", std::string),
             (right_line_number, "right_line_number", std::int64_t), (type, "type", std::string));

// Entries do not nest, so going deeper means another read by `path`.
QUARN_RECORD(TreeEntry, "TreeEntry", (name, "name", std::string), (path, "path", std::string),
             (sha, "sha", std::string), (type, "type", std::string));

// One type covers files and directories; check `type` before using `content` or `entries`, and
// `encoding` before reading the text.
QUARN_RECORD(Content, "Content", (content, "content", std::string), (encoding, "encoding", std::string),
             (entries, "entries", std::vector<TreeEntry>), (lfs_download_url, "lfs_download_url", std::string),
             (lfs_oid, "lfs_oid", std::string), (lfs_size, "lfs_size", std::int64_t), (name, "name", std::string),
             (path, "path", std::string), (sha, "sha", std::string), (size, "size", std::int64_t),
             (type, "type", std::string));

}  // namespace quarn::api
