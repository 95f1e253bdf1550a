#pragma once

#include <cstdint>
#include <string>

#include "db.h"

namespace zuvo::devserver {

// The walk-in desk of a radiology centre: its catalogue (scans, packages, contracted companies),
// the patients it registers, and its visits, kept as orders of source "desk" (orders.h).

// Tables of the desk; created with the store.
extern const char* const kDeskSchema;

// The demo catalogue and walk-in patients of a centre. Call inside a write.
void seedDesk(Db& db, std::int64_t providerId, std::int64_t now);

}  // namespace zuvo::devserver
