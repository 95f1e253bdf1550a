/*
 * Serves stored attachments over three routes: a signed-in fetch shown inline, a request for a
 * time-limited signed download address, and the public download that honours that address. Both
 * signed-in routes go through loadFor, which reads the row inside a store read and refuses anyone
 * who is neither the uploader nor an active, non-invited member of the attachment's facility.
 * getLink signs "id:expires" with the app's link key. download rebuilds the same signature from
 * the path id and the expires parameter, and only when it matches and has not passed does it load
 * the file, with no user check.
 */
#include <charconv>

#include "crypto.h"
#include "routes.h"

namespace zuvo::devserver {

namespace {

// The row's columns copied out of the read, so the response is built after the read has returned.
struct StoredFile {
    std::string fileName;
    std::string contentType;
    std::string bytes;
};

// The attachment, when the user may see it: its uploader, or an active member of its facility.
StoredFile loadFor(Call& call, std::int64_t id, std::optional<std::int64_t> userId) {
    auto& db = call.app.db;
    return db.read([&] {
        auto q = db.query(
            "SELECT file_name, content_type, data, provider_id, uploaded_by FROM attachments "
            "WHERE id = ?",
            id);
        if (!q.step()) {
            throw HttpError{404, "الملف غير موجود.", {}};
        }
        // With no user, as in the signed download, every permission check is skipped and only
        // existence is checked.
        if (userId) {
            // A null uploaded_by never matches, so such a file is reachable only through
            // membership of its facility.
            bool allowed = !q.isNull(4) && q.integer(4) == *userId;
            // The membership lookup runs only when the uploader check failed and the file has a
            // facility.
            if (!allowed && !q.isNull(3)) {
                allowed = db.query(
                                "SELECT 1 FROM memberships WHERE user_id = ? AND provider_id = ? "
                                "AND invited = 0 AND is_active = 1",
                                *userId, q.integer(3))
                              .step();
            }
            if (!allowed) {
                throw HttpError{403, "لا تملك صلاحية فتح هذا الملف.", {}};
            }
        }
        return StoredFile{q.text(0), q.text(1), q.blob(2)};
    });
}

// Encodes each byte outside letters, digits and "-._~" as %XX with upper-case hex, so UTF-8 names
// fit the filename* parameter; e.g. a space becomes %20 and each byte of an Arabic letter becomes
// its own %XX.
std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            // High nibble first, then low nibble.
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

void sendFile(Call& call, StoredFile file, bool download) {
    call.res.status = 200;
    call.res.set_header("Content-Disposition", std::string(download ? "attachment" : "inline") +
                                                   "; filename*=UTF-8''" +
                                                   percentEncode(file.fileName));
    call.res.set_header("X-Content-Type-Options", "nosniff");
    call.res.set_header("Cache-Control", "private, no-store");
    // The StoredFile is taken by value, so its blob can be moved into the response rather than
    // copied.
    call.res.set_content(std::move(file.bytes), file.contentType.c_str());
}

// The signed message is the decimal id and expiry joined by a colon; getLink and download both
// build it here, so they always agree.
std::string linkSignature(Call& call, std::int64_t id, std::int64_t expires) {
    return crypto::sign(call.app.linkKey, std::to_string(id) + ":" + std::to_string(expires));
}

void getAttachment(Call& call) {
    sendFile(call, loadFor(call, call.pathId(), call.userId()), false);
}

// A short-lived signed address that a browser can open without the bearer token.
void getLink(Call& call) {
    const std::int64_t id = call.pathId();
    // Loaded only for its 404/403 checks, so no link is issued for a file the caller may not open.
    loadFor(call, id, call.userId());
    // Absolute expiry in seconds, e.g. now 1000 plus a TTL of 300 gives 1300, carried in the URL
    // and covered by the signature.
    const std::int64_t expires = call.app.clock.now() + call.app.config.attachmentLinkTtlSeconds;
    call.send(200, json::object{
                       {"url", call.app.publicBase + "/api/attachments/" + std::to_string(id) +
                                   "/download?expires=" + std::to_string(expires) +
                                   "&sig=" + linkSignature(call, id, expires)},
                       {"expires_at", expires},
                   });
}

void download(Call& call) {
    const std::int64_t id = call.pathId();
    const std::string expiresText = call.req.get_param_value("expires");
    std::int64_t expires = 0;
    // from_chars must consume the whole parameter: "123abc" parses 123 but leaves end short and is
    // refused; an empty or missing parameter fails with an error code.
    auto [end, ec] =
        std::from_chars(expiresText.data(), expiresText.data() + expiresText.size(), expires);
    const bool valid = ec == std::errc() && end == expiresText.data() + expiresText.size() &&
                       expires > call.app.clock.now() &&
                       crypto::equalConstantTime(call.req.get_param_value("sig"),
                                                 linkSignature(call, id, expires));
    if (!valid) {
        throw HttpError{403, "الرابط غير صالح أو انتهت صلاحيته.", {}};
    }
    // No user id here: the valid, unexpired signature is the only thing that admits the download.
    sendFile(call, loadFor(call, id, std::nullopt), true);
}

}  // namespace

void addAttachmentRoutes(Api& api) {
    api.get(R"(/attachments/(\d+))", Access::Signed, getAttachment);
    api.get(R"(/attachments/(\d+)/link)", Access::Signed, getLink);
    api.get(R"(/attachments/(\d+)/download)", Access::Public, download);
}

}  // namespace zuvo::devserver
