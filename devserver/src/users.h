#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "db.h"

namespace zuvo::devserver {

// The token of an "Authorization: Bearer ..." header.
std::optional<std::string> bearerToken(const std::string& authorization);

// The user behind an "Authorization: Bearer ..." header, when the token is known and not revoked.
std::optional<std::int64_t> authenticate(Db& db, const std::string& authorization);

// A new bearer token for the user; only its digest is stored. Call inside a write.
std::string issueToken(Db& db, std::int64_t userId, const std::string& deviceName,
                       std::int64_t now);

// The signed-in person with every membership, as /me and sign-in answer it. Call under the lock.
boost::json::object userJson(Db& db, std::int64_t userId);

// Whether the user owns a facility that still has to send its data.
bool needsProfile(Db& db, std::int64_t userId);

}  // namespace zuvo::devserver
