#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "validate.h"

namespace zuvo::devserver {

struct Upload {
    std::string fileName;
    std::string contentType;
    const std::string* bytes;  // owned by the request
};

// The files sent under partName, checked for count, media type and size; problems are reported
// under errorKey.
std::vector<Upload> readUploads(Call& call, FormCheck& check, std::string_view partName,
                                std::string_view errorKey, std::size_t maxCount);
// The same with a per-file limit of its own instead of --max-file-bytes.
std::vector<Upload> readUploads(Call& call, FormCheck& check, std::string_view partName,
                                std::string_view errorKey, std::size_t maxCount,
                                std::size_t maxFileBytes);

// Stores one upload; call inside a write.
std::int64_t insertAttachment(Db& db, std::optional<std::int64_t> providerId,
                              std::int64_t uploadedBy, std::string_view purpose,
                              const Upload& upload, std::int64_t now);

}  // namespace zuvo::devserver
