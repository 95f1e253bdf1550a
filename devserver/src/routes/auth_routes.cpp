/*
 * Handles sign-in, the current user, sign-out, password reset by emailed code, and answers to
 * facility invitations. Each handler checks its form first with FormCheck, then does its store
 * work inside one read or write closure. Password hashing and verification run outside those
 * closures. Reset codes are stored only as digests: the plain code is printed to the console, and
 * a submitted code is hashed before it is compared; logout likewise finds the token by its digest.
 */
#include "crypto.h"
#include "routes.h"
#include "users.h"
#include "validate.h"

namespace zuvo::devserver {

namespace {

// Once a code has this many wrong guesses it is refused even when correct, until a new one is
// requested.
constexpr int kMaxCodeAttempts = 5;
// One message for every refused reset, whether the code is wrong, expired, spent or out of
// attempts.
constexpr std::string_view kBadCode = "الكود غير صحيح أو انتهت صلاحيته.";

void login(Call& call) {
    FormCheck check(call);
    const std::string email = check.email("email");
    // Read raw, not trimmed or checked beyond being non-empty, so it is verified exactly as typed.
    const std::string password = call.text("password");
    if (password.empty()) {
        check.fail("password", "اكتب كلمة المرور");
    }
    const std::string device = check.optional("device_name", 100);
    check.done();

    auto& db = call.app.db;
    // Yields nothing for an unknown email, so an unknown email and a wrong password reach the same
    // 422 below.
    auto found = db.read([&]() -> std::optional<std::pair<std::int64_t, std::string>> {
        auto q = db.query("SELECT id, password_hash FROM users WHERE email = ?", email);
        if (!q.step()) {
            return std::nullopt;
        }
        return std::pair{q.integer(0), q.text(1)};
    });
    // Checked outside the lock: hashing is slow and needs no store.
    if (!found || !crypto::verifyPassword(password, found->second)) {
        // Not 401: clients treat 401 as an expired session, not as a wrong password.
        constexpr std::string_view kWrong = "البريد الإلكتروني أو كلمة المرور غير صحيحة.";
        throw HttpError{422, std::string(kWrong), {{"email", json::array{kWrong}}}};
    }
    const std::int64_t userId = found->first;
    // The token is issued and the user read in the same write, so the answer matches the stored
    // session.
    call.send(200, db.write([&] {
        json::object answer;
        answer["token"] = issueToken(db, userId, device, call.app.clock.now());
        answer["user"] = userJson(db, userId);
        answer["needs_profile"] = needsProfile(db, userId);
        return answer;
    }));
}

void me(Call& call) {
    auto& db = call.app.db;
    call.send(200, json::object{{"data", db.read([&] { return userJson(db, call.userId()); })}});
}

void logout(Call& call) {
    auto token = bearerToken(call.req.get_header_value("Authorization"));
    auto& db = call.app.db;
    // Only a token not yet revoked is stamped, so logging out twice leaves the first revocation
    // time in place.
    db.write([&] {
        db.run("UPDATE tokens SET revoked_at = ? WHERE token_hash = ? AND revoked_at IS NULL",
               call.app.clock.now(), crypto::digest(token.value_or("")));
    });
    call.message(200, "تم تسجيل الخروج.");
}

void forgotPassword(Call& call) {
    FormCheck check(call);
    const std::string email = check.email("email");
    check.done();

    auto& db = call.app.db;
    const std::string code = crypto::randomCode();
    const std::int64_t now = call.app.clock.now();
    const auto ttl = call.app.config.resetCodeTtlSeconds;
    // Yields whether the email belongs to a user; the console line below is printed only then.
    bool known = db.write([&] {
        auto q = db.query("SELECT id FROM users WHERE email = ?", email);
        if (!q.step()) {
            return false;
        }
        const std::int64_t userId = q.integer(0);
        // A new code replaces any earlier one.
        db.run("UPDATE reset_codes SET used_at = ? WHERE user_id = ? AND used_at IS NULL", now,
               userId);
        // The expiry is absolute: now plus the TTL, e.g. a TTL of 900 is shown as "valid 15 min"
        // by the integer division below.
        db.run(
            "INSERT INTO reset_codes (user_id, code_hash, expires_at, created_at) "
            "VALUES (?,?,?,?)",
            userId, crypto::digest(code), now + ttl, now);
        return true;
    });
    if (known) {
        // The demo's mail outbox is the console.
        call.app.announce("[mail] password reset code for " + email + ": " + code + " (valid " +
                          std::to_string(ttl / 60) + " min)");
    }
    // The same answer either way, so the form does not reveal who has an account.
    call.message(200, "إن كان البريد الإلكتروني مسجلًا فسيصلك كود خلال دقيقة.");
}

void resetPassword(Call& call) {
    FormCheck check(call);
    const std::string email = check.email("email");
    // Digits are normalised to ASCII and trimmed before hashing, so the same code typed with other
    // digits still matches.
    const std::string code = trim(asciiDigits(call.text("code")));
    if (code.empty()) {
        check.fail("code", "هذا الحقل مطلوب");
    }
    const std::string password = check.password("password", "password_confirmation");
    check.done();

    const std::string newHash = crypto::hashPassword(password);
    auto& db = call.app.db;
    const std::int64_t now = call.app.clock.now();
    enum class Outcome { Changed, Rejected };
    // Rejections are returned from the write, not thrown in it, and turned into the 422 once the
    // write is over.
    Outcome outcome = db.write([&] {
        auto q = db.query(
            "SELECT r.id, r.code_hash, r.expires_at, r.attempts, u.id FROM reset_codes r "
            "JOIN users u ON u.id = r.user_id "
            "WHERE u.email = ? AND r.used_at IS NULL ORDER BY r.id DESC LIMIT 1",
            email);
        if (!q.step()) {
            return Outcome::Rejected;
        }
        const std::int64_t codeId = q.integer(0);
        const std::int64_t userId = q.integer(4);
        // Expired or out of attempts: with the limit of 5, a code that has failed 5 times is
        // refused before its hash is compared.
        if (q.integer(2) <= now || q.integer(3) >= kMaxCodeAttempts) {
            return Outcome::Rejected;
        }
        if (!crypto::equalConstantTime(q.text(1), crypto::digest(code))) {
            // Counted and kept: a six-digit code must not be guessable by trying them all.
            db.run("UPDATE reset_codes SET attempts = attempts + 1 WHERE id = ?", codeId);
            return Outcome::Rejected;
        }
        // Spending the code, setting the password and revoking tokens happen in one write.
        db.run("UPDATE reset_codes SET used_at = ? WHERE id = ?", now, codeId);
        db.run("UPDATE users SET password_hash = ? WHERE id = ?", newHash, userId);
        // Every session signed in with the old password ends.
        db.run("UPDATE tokens SET revoked_at = ? WHERE user_id = ? AND revoked_at IS NULL", now,
               userId);
        return Outcome::Changed;
    });
    if (outcome == Outcome::Rejected) {
        throw HttpError{422, std::string(kBadCode), {{"code", json::array{kBadCode}}}};
    }
    call.message(200, "تم تغيير كلمة المرور، سجّل الدخول بكلمة المرور الجديدة.");
}

void answerInvitation(Call& call) {
    // The invitation id and the choice come from the two groups of the route's pattern.
    const std::int64_t memberId = call.pathId(1);
    const bool accept = call.req.matches[2] == "accept";
    auto& db = call.app.db;
    auto user = db.write([&] {
        // Matches only the caller's own invitation that is still pending, so an accepted one or
        // another user's gives 404.
        auto q = db.query("SELECT 1 FROM memberships WHERE id = ? AND user_id = ? AND invited = 1",
                          memberId, call.userId());
        if (!q.step()) {
            throw HttpError{404, "لا توجد دعوة بهذا الرقم.", {}};
        }
        if (accept) {
            db.run("UPDATE memberships SET invited = 0 WHERE id = ?", memberId);
        } else {
            db.run("DELETE FROM memberships WHERE id = ?", memberId);
        }
        // The caller's user data is read again after the change, so the answer shows the
        // membership as it now stands.
        return userJson(db, call.userId());
    });
    call.send(200, json::object{{"data", std::move(user)}});
}

}  // namespace

void addAuthRoutes(Api& api) {
    api.post("/auth/login", Access::Public, login);
    api.get("/me", Access::Signed, me);
    api.post("/auth/logout", Access::Signed, logout);
    api.post("/auth/password/forgot", Access::Public, forgotPassword);
    api.post("/auth/password/reset", Access::Public, resetPassword);
    api.post(R"(/me/invitations/(\d+)/(accept|decline))", Access::Signed, answerInvitation);
}

}  // namespace zuvo::devserver
