#pragma once
// The signed-in user's GPG public keys (GET/POST /user/gpg-keys).
#include <string>
#include <vector>

#include "json/record.h"

namespace quarn::api {

QUARN_RECORD(GPGEmail, "GPGEmail", (email, "email", std::string), (verified, "verified", bool));

QUARN_RECORD(GPGSubkey, "GPGSubkey", (created_at, "created_at", std::string), (expired_at, "expired_at", std::string),
             (id, "id", std::string), (key_id, "key_id", std::string), (primary_key_id, "primary_key_id", std::string));

QUARN_RECORD(GPGPublicKey, "GPGPublicKey", (created_at, "created_at", std::string),
             (emails, "emails", std::vector<GPGEmail>), (expired_at, "expired_at", std::string),
             (id, "id", std::string), (key_id, "key_id", std::string), (name, "name", std::string),
             (raw_key, "raw_key", std::string), (subkeys, "subkeys", std::vector<GPGSubkey>));

// Present members only, e-mails and subkeys as arrays of objects.
inline json::Value serialize_gpg_public_key(const GPGPublicKey& k) { return json::to_value(k); }

}  // namespace quarn::api
