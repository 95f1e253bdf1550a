/*
 * Checks uploaded multipart files and stores them as attachment rows. readUploads takes the parts
 * under one name. Too many parts is reported once and nothing is returned. Otherwise each file is
 * checked for media type, then size, then emptiness, with at most one message per file on the
 * FormCheck. Only files that pass become Upload entries, whose names are reduced to a bare file
 * name. Those entries point at bytes held by the request, so insertAttachment must run before the
 * request ends.
 */
#include "attachments.h"

#include <algorithm>
#include <array>

namespace zuvo::devserver {

namespace {

// Compared against the type with parameters removed and lower-cased, so "Image/PNG; name=x"
// matches "image/png".
constexpr std::array<std::string_view, 3> kAcceptedTypes = {"image/jpeg", "image/png",
                                                            "application/pdf"};

// Keeps the last path segment and drops control characters, so a stored name never carries a
// path or breaks a header.
std::string cleanFileName(std::string_view name) {
    // Both slash kinds count as separators, so "C:\docs\scan.pdf" and "a/b/scan.pdf" both give
    // "scan.pdf".
    if (auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    std::string out;
    for (char c : name) {
        // Drops bytes below 0x20, DEL and double quotes. Bytes of 0x80 and above are kept, so
        // UTF-8 names survive.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && c != '"') {
            out.push_back(c);
        }
    }
    // A name with nothing left, or only a dot name, becomes "file", so "/" or ".." never reaches
    // storage.
    if (out.empty() || out == "." || out == "..") {
        out = "file";
    }
    return out.substr(0, 200);
}

// Rounds down to whole units: 10485760 bytes gives 10 with the megabyte word, and 1536 bytes gives
// 1 with the kilobyte word.
std::string sizeText(std::size_t bytes) {
    constexpr std::size_t kMb = 1024 * 1024;
    return bytes >= kMb ? std::to_string(bytes / kMb) + " ميجابايت"
                        : std::to_string(bytes / 1024) + " كيلوبايت";
}

}  // namespace

std::vector<Upload> readUploads(Call& call, FormCheck& check, std::string_view partName,
                                std::string_view errorKey, std::size_t maxCount) {
    return readUploads(call, check, partName, errorKey, maxCount, call.app.config.maxFileBytes);
}

std::vector<Upload> readUploads(Call& call, FormCheck& check, std::string_view partName,
                                std::string_view errorKey, std::size_t maxCount,
                                std::size_t maxFileBytes) {
    std::vector<Upload> uploads;
    auto parts = call.files(partName);
    // The count check comes before any file is read, and failing it returns no uploads at all.
    if (parts.size() > maxCount) {
        check.fail(errorKey, "الحد الأقصى " + std::to_string(maxCount) + " ملفات.");
        return uploads;
    }
    // Each file is compared with this limit independently of the others; the total of all parts is
    // bounded only by the server's body limit.
    const std::size_t limit = maxFileBytes;
    for (const auto* part : parts) {
        std::string type = part->content_type.substr(0, part->content_type.find(';'));
        std::transform(type.begin(), type.end(), type.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (std::find(kAcceptedTypes.begin(), kAcceptedTypes.end(), type) == kAcceptedTypes.end()) {
            check.fail(errorKey, "نوع الملف غير مقبول؛ المسموح صور JPG أو PNG أو ملفات PDF.");
        } else if (part->content.size() > limit) {
            check.fail(errorKey, "حجم الملف أكبر من المسموح (" + sizeText(limit) + ").");
        } else if (part->content.empty()) {
            check.fail(errorKey, "الملف فارغ.");
        } else {
            uploads.push_back({cleanFileName(part->filename), type, &part->content});
        }
    }
    return uploads;
}

// Binds the size as int64 and the bytes as a BLOB. lastInsertId reads the connection's latest
// rowid, so it only names this row while the same Db::write lock is held.
std::int64_t insertAttachment(Db& db, std::optional<std::int64_t> providerId,
                              std::int64_t uploadedBy, std::string_view purpose,
                              const Upload& upload, std::int64_t now) {
    db.run(
        "INSERT INTO attachments (provider_id, uploaded_by, purpose, file_name, content_type, "
        "size, data, created_at) VALUES (?,?,?,?,?,?,?,?)",
        providerId, uploadedBy, purpose, upload.fileName, upload.contentType,
        static_cast<std::int64_t>(upload.bytes->size()), Blob{*upload.bytes}, now);
    return db.lastInsertId();
}

}  // namespace zuvo::devserver
