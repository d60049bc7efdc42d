#pragma once
// The signed-in user's GPG public keys.
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/endpoint.h"
#include "api/records/gpg_keys.h"

namespace quarn::api {

namespace ops {
using GpgKeyId = TextParam<SegmentKind::Single, "key_id">;
}  // namespace ops

QUARN_RECORD(GpgKeysQuery, "GpgKeysQuery", (page, "page", std::int64_t), (page_size, "page_size", std::int64_t),
             (keyword, "keyword", std::string));

// Compact, in this order; the key name is the platform's own.
QUARN_RECORD(AddGpgKeyBody, "AddGpgKeyBody", (armoredPublicKey, "armoredPublicKey", json::Required<std::string>),
             (name, "name", json::Required<std::string>));

QUARN_OP(list_gpg_keys, GET, "{}/user/gpg-keys", (), GpgKeysQuery, NoBody, std::vector<GPGPublicKey>);
QUARN_OP(add_gpg_key, POST, "{}/user/gpg-keys", (), NoQuery, AddGpgKeyBody, GPGPublicKey);
QUARN_OP(delete_gpg_key, DELETE, "{}/user/gpg-keys/{}", (GpgKeyId), NoQuery, NoBody, void);

}  // namespace quarn::api
