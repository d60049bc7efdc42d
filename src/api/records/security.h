/*
 * Declares scan summaries as plain data: flags, 64-bit counts and, in RepoSecurityOverview, the
 * nested records. That record gathers one summary per scan kind plus RepoSecurityRiskCnt, and so
 * is declared last. The OpenAPIArtifact records are not part of it and stand on their own. No
 * count is computed or cross-checked here, so totals and per-severity numbers are simply separate
 * members. A new record also has to be named in the codec list of security.cpp.
 */
#pragma once
// Security-scan summaries: a repository's overview (six scan kinds and the
// risk block) and the three per-kind summaries of a registry artifact.
#include <cstdint>

#include "json/record.h"

namespace quarn::api {

// Each of the four severities has a pair, a count and an ignore count, beside the overall `open`
// and `ignored`. Members follow the alphabet, not severity, so low stands before medium; code that
// lists severities in rank order must pick them by name.
QUARN_RECORD(CodeIssueSummary, "CodeIssueSummary", (critical_count, "critical_count", std::int64_t),
             (critical_ignore_count, "critical_ignore_count", std::int64_t), (enable, "enable", bool),
             (high_count, "high_count", std::int64_t), (high_ignore_count, "high_ignore_count", std::int64_t),
             (ignored, "ignored", std::int64_t), (low_count, "low_count", std::int64_t),
             (low_ignore_count, "low_ignore_count", std::int64_t), (medium_count, "medium_count", std::int64_t),
             (medium_ignore_count, "medium_ignore_count", std::int64_t), (open, "open", std::int64_t));

// Has the members of CodeIssueSummary without the critical pair, so code shared by both can't
// assume a critical count exists.
QUARN_RECORD(CodeSensitiveSummary, "CodeSensitiveSummary", (enable, "enable", bool),
             (high_count, "high_count", std::int64_t), (high_ignore_count, "high_ignore_count", std::int64_t),
             (ignored, "ignored", std::int64_t), (low_count, "low_count", std::int64_t),
             (low_ignore_count, "low_ignore_count", std::int64_t), (medium_count, "medium_count", std::int64_t),
             (medium_ignore_count, "medium_ignore_count", std::int64_t), (open, "open", std::int64_t));

// Names its counts differently from CodeIssueSummary: `high_vul_open_cnt` and
// `high_vul_ignore_cnt` here, `high_count` and `high_ignore_count` there. Keys can't be carried
// over from one to the other.
QUARN_RECORD(CodeVulOverview, "CodeVulOverview", (critical_vul_ignore_cnt, "critical_vul_ignore_cnt", std::int64_t),
             (critical_vul_open_cnt, "critical_vul_open_cnt", std::int64_t), (enable, "enable", bool),
             (high_vul_ignore_cnt, "high_vul_ignore_cnt", std::int64_t),
             (high_vul_open_cnt, "high_vul_open_cnt", std::int64_t), (ignored, "ignored", std::int64_t),
             (low_vul_ignore_cnt, "low_vul_ignore_cnt", std::int64_t),
             (low_vul_open_cnt, "low_vul_open_cnt", std::int64_t),
             (medium_vul_ignore_cnt, "medium_vul_ignore_cnt", std::int64_t),
             (medium_vul_open_cnt, "medium_vul_open_cnt", std::int64_t), (open, "open", std::int64_t));

// Keeps only the open side of CodeVulOverview: there are no per-severity ignore counts and no
// `ignored`.
QUARN_RECORD(OpenAPIArtifactVulOverview, "OpenAPIArtifactVulOverview",
             (critical_vul_open_cnt, "critical_vul_open_cnt", std::int64_t), (enable, "enable", bool),
             (high_vul_open_cnt, "high_vul_open_cnt", std::int64_t),
             (low_vul_open_cnt, "low_vul_open_cnt", std::int64_t),
             (medium_vul_open_cnt, "medium_vul_open_cnt", std::int64_t), (open, "open", std::int64_t));

QUARN_RECORD(CodeLicenseOverview, "CodeLicenseOverview", (enable, "enable", bool),
             (high_risk_cnt, "high_risk_cnt", std::int64_t), (low_risk_cnt, "low_risk_cnt", std::int64_t),
             (medium_risk_cnt, "medium_risk_cnt", std::int64_t), (na_risk_cnt, "na_risk_cnt", std::int64_t));

// Has the same members as CodeLicenseOverview but is a distinct type, so a change to one doesn't
// reach the other.
QUARN_RECORD(OpenAPIArtifactLicenseOverview, "OpenAPIArtifactLicenseOverview", (enable, "enable", bool),
             (high_risk_cnt, "high_risk_cnt", std::int64_t), (low_risk_cnt, "low_risk_cnt", std::int64_t),
             (medium_risk_cnt, "medium_risk_cnt", std::int64_t), (na_risk_cnt, "na_risk_cnt", std::int64_t));

// Unlike the license records, it has no `na_risk_cnt`.
QUARN_RECORD(SkillScanOverview, "SkillScanOverview", (enable, "enable", bool),
             (high_risk_cnt, "high_risk_cnt", std::int64_t), (low_risk_cnt, "low_risk_cnt", std::int64_t),
             (medium_risk_cnt, "medium_risk_cnt", std::int64_t));

QUARN_RECORD(CodeSbomOverview, "CodeSbomOverview", (enable, "enable", bool));
QUARN_RECORD(OpenAPIArtifactSbomOverview, "OpenAPIArtifactSbomOverview", (enable, "enable", bool));

// Flattens the six scan kinds into one level, each with its own enable flag next to the record's
// own `enable`. Five of them also have a risk count; SBOM has only `code_sbom_enable`, just as
// CodeSbomOverview carries no counts. A loop over the kinds must allow for that gap.
QUARN_RECORD(RepoSecurityRiskCnt, "RepoSecurityRiskCnt", (code_issue_enable, "code_issue_enable", bool),
             (code_issue_risk_cnt, "code_issue_risk_cnt", std::int64_t),
             (code_license_enable, "code_license_enable", bool),
             (code_license_risk_cnt, "code_license_risk_cnt", std::int64_t),
             (code_sbom_enable, "code_sbom_enable", bool), (code_sensitive_enable, "code_sensitive_enable", bool),
             (code_sensitive_risk_cnt, "code_sensitive_risk_cnt", std::int64_t),
             (code_vulnerability_enable, "code_vulnerability_enable", bool),
             (code_vulnerability_risk_cnt, "code_vulnerability_risk_cnt", std::int64_t), (enable, "enable", bool),
             (skill_scan_enable, "skill_scan_enable", bool), (skill_scan_risk_cnt, "skill_scan_risk_cnt", std::int64_t),
             (total, "total", std::int64_t));

QUARN_RECORD(RepoSecurityOverview, "RepoSecurityOverview", (code_issue, "code_issue", CodeIssueSummary),
             (code_license, "code_license", CodeLicenseOverview), (code_sbom, "code_sbom", CodeSbomOverview),
             (code_sensitive, "code_sensitive", CodeSensitiveSummary),
             (code_vulnerability, "code_vulnerability", CodeVulOverview), (risk_cnt, "risk_cnt", RepoSecurityRiskCnt),
             (skill_scan, "skill_scan", SkillScanOverview));

}  // namespace quarn::api
