/*
 * Describes the billing answers so that quota and usage can be set side by side: the seven
 * resource keys of VolumeQuotaResp recur in VolumeUsedResp with the same units. SpecialAmount uses
 * coarser units and must be converted before it is compared with them. RepoVolume carries its size
 * as text, which has to be parsed before adding or sorting, since "9" sorts after "10" as a
 * string.
 */
#pragma once
// A top-level group's billing figures: granted amounts, the month's quota,
// the month's usage and each repository's Git storage. The unit is part of
// each key (_in_sec core-seconds, _in_milli thousandths of a credit, _in_byte
// bytes, _corehour core hours, _gib gibibytes).
#include <cstdint>
#include <string>

#include "api/records/enums.h"
#include "json/record.h"

namespace quarn::api {

// The unit comes from the key that holds the pair, not from the pair itself: a `total` of 3600 is
// one core-hour under `ci_in_sec` and 3.6 credits under `credit_in_milli`.
QUARN_RECORD(QuotaItem, "QuotaItem", (free, "free", std::int64_t), (total, "total", std::int64_t));

QUARN_RECORD(VolumeQuotaResp, "VolumeQuotaResp", (ci_gpu_in_sec, "ci_gpu_in_sec", QuotaItem),
             (ci_in_sec, "ci_in_sec", QuotaItem), (credit_in_milli, "credit_in_milli", QuotaItem),
             (dev_gpu_in_sec, "dev_gpu_in_sec", QuotaItem), (dev_in_sec, "dev_in_sec", QuotaItem),
             (git_in_byte, "git_in_byte", QuotaItem), (object_in_byte, "object_in_byte", QuotaItem));

// Plain integers where the quota has pairs. The compute and credit keys also have a `freeze_`
// counterpart; `git_in_byte` and `object_in_byte` do not. The byte counts need 64 bits, as a
// signed 32-bit value ends just below 2 GiB.
QUARN_RECORD(VolumeUsedResp, "VolumeUsedResp", (ci_gpu_in_sec, "ci_gpu_in_sec", std::int64_t),
             (ci_in_sec, "ci_in_sec", std::int64_t), (credit_in_milli, "credit_in_milli", std::int64_t),
             (dev_gpu_in_sec, "dev_gpu_in_sec", std::int64_t), (dev_in_sec, "dev_in_sec", std::int64_t),
             (freeze_ci_gpu_in_sec, "freeze_ci_gpu_in_sec", std::int64_t),
             (freeze_ci_in_sec, "freeze_ci_in_sec", std::int64_t),
             (freeze_credit_in_milli, "freeze_credit_in_milli", std::int64_t),
             (freeze_dev_gpu_in_sec, "freeze_dev_gpu_in_sec", std::int64_t),
             (freeze_dev_in_sec, "freeze_dev_in_sec", std::int64_t), (git_in_byte, "git_in_byte", std::int64_t),
             (object_in_byte, "object_in_byte", std::int64_t));

// Seven groups of three members: an amount, a description and an expiry text. To compare with the
// quota, multiply core-hours by 3600 and gibibytes by 1073741824: 10 core-hours are 36000
// core-seconds, and 2 GiB are 2147483648 bytes. The keys say `build` and `develop` where the quota
// says `ci` and `dev`.
QUARN_RECORD(SpecialAmount, "SpecialAmount", (compute_build_corehour, "compute_build_corehour", std::int64_t),
             (compute_build_desc, "compute_build_desc", std::string),
             (compute_build_expire, "compute_build_expire", std::string),
             (compute_build_gpu_corehour, "compute_build_gpu_corehour", std::int64_t),
             (compute_build_gpu_desc, "compute_build_gpu_desc", std::string),
             (compute_build_gpu_expire, "compute_build_gpu_expire", std::string),
             (compute_develop_corehour, "compute_develop_corehour", std::int64_t),
             (compute_develop_desc, "compute_develop_desc", std::string),
             (compute_develop_expire, "compute_develop_expire", std::string),
             (compute_develop_gpu_corehour, "compute_develop_gpu_corehour", std::int64_t),
             (compute_develop_gpu_desc, "compute_develop_gpu_desc", std::string),
             (compute_develop_gpu_expire, "compute_develop_gpu_expire", std::string), (credit, "credit", std::int64_t),
             (credit_desc, "credit_desc", std::string), (credit_expire, "credit_expire", std::string),
             (storage_git_desc, "storage_git_desc", std::string),
             (storage_git_expire, "storage_git_expire", std::string),
             (storage_git_gib, "storage_git_gib", std::int64_t),
             (storage_object_desc, "storage_object_desc", std::string),
             (storage_object_expire, "storage_object_expire", std::string),
             (storage_object_gib, "storage_object_gib", std::int64_t));

// `volume` is a byte count written as a decimal inside a JSON string.
QUARN_RECORD(RepoVolume, "RepoVolume", (is_deleted, "is_deleted", bool), (resource_id, "resource_id", std::string),
             (resource_type, "resource_type", ResourceType), (slug, "slug", std::string),
             (volume, "volume", std::string));

}  // namespace quarn::api
