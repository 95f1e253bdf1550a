/*
 * Resolves bearer tokens to users, issues new tokens, and renders a user with its memberships as
 * JSON. Tokens are random secrets kept in the store as digests. issueToken saves the digest and
 * returns the raw token once, and authenticate digests the presented token to look it up.
 */
#include "users.h"

#include <algorithm>
#include <cctype>

#include "crypto.h"

namespace zuvo::devserver {

namespace json = boost::json;

// The scheme is matched without regard to case, so "bearer abc" yields "abc". A header that is
// "Bearer " or shorter yields nullopt, so an empty token is never looked up.
std::optional<std::string> bearerToken(const std::string& authorization) {
    constexpr std::string_view kScheme = "Bearer ";
    if (authorization.size() <= kScheme.size() ||
        !std::equal(kScheme.begin(), kScheme.end(), authorization.begin(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
        return std::nullopt;
    }
    return authorization.substr(kScheme.size());
}

std::optional<std::int64_t> authenticate(Db& db, const std::string& authorization) {
    auto token = bearerToken(authorization);
    if (!token) {
        return std::nullopt;
    }
    const std::string hash = crypto::digest(*token);
    // Revoked tokens do not match, and the join also drops tokens whose user row no longer exists.
    return db.read([&]() -> std::optional<std::int64_t> {
        auto q = db.query(
            "SELECT t.user_id FROM tokens t JOIN users u ON u.id = t.user_id "
            "WHERE t.token_hash = ? AND t.revoked_at IS NULL",
            hash);
        if (!q.step()) {
            return std::nullopt;
        }
        return q.integer(0);
    });
}

// Must run inside a caller's write, since it calls db.run directly.
std::string issueToken(Db& db, std::int64_t userId, const std::string& deviceName,
                       std::int64_t now) {
    std::string token = crypto::randomSecret();
    db.run("INSERT INTO tokens (user_id, token_hash, device_name, created_at) VALUES (?,?,?,?)",
           userId, crypto::digest(token), deviceName, now);
    return token;
}

// Runs its queries directly, without read or write, so callers invoke it inside one, as
// completeRegistration does. Throws DbError for an unknown id.
json::object userJson(Db& db, std::int64_t userId) {
    auto u =
        db.query("SELECT id, email, name, phone, email_verified FROM users WHERE id = ?", userId);
    if (!u.step()) {
        throw DbError("no such user");
    }
    json::object user;
    user["id"] = u.integer(0);
    user["email"] = u.text(1);
    user["name"] = u.text(2);
    user["phone"] = u.text(3);
    user["email_verified"] = u.integer(4) != 0;
    user["self_patient"] = nullptr;

    json::array memberships;
    auto m = db.query(
        "SELECT m.id, m.invited, m.is_active, p.id, p.name_ar, p.type, p.status, m.role, "
        "m.permissions, m.biometric_code, m.shift_id "
        "FROM memberships m JOIN providers p ON p.id = m.provider_id "
        "WHERE m.user_id = ? ORDER BY m.id",
        userId);
    while (m.step()) {
        json::object row;
        row["member_id"] = m.integer(0);
        row["invited"] = m.integer(1) != 0;
        row["is_active"] = m.integer(2) != 0;
        row["provider_id"] = m.integer(3);
        row["provider_name"] = m.text(4);
        row["provider_type"] = m.text(5);
        row["provider_status"] = m.text(6);
        row["role"] = m.text(7);
        // The permissions column holds JSON text; parse throws if the text is malformed.
        row["permissions"] = json::parse(m.text(8));
        row["biometric_code"] = m.text(9);
        row["shift_id"] = m.isNull(10) ? json::value(nullptr) : json::value(m.integer(10));
        memberships.push_back(std::move(row));
    }
    user["memberships"] = std::move(memberships);
    return user;
}

// True if the user owns any incomplete provider. Unlike completeRegistration's lookup, this also
// counts invited owner memberships.
bool needsProfile(Db& db, std::int64_t userId) {
    auto q = db.query(
        "SELECT 1 FROM memberships m JOIN providers p ON p.id = m.provider_id "
        "WHERE m.user_id = ? AND m.role = 'owner' AND p.status = 'incomplete'",
        userId);
    return q.step();
}

}  // namespace zuvo::devserver
