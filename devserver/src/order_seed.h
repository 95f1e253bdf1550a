#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "db.h"

namespace zuvo::devserver {

using SeedIds = std::map<std::string_view, std::int64_t>;

// The demo orders, patients and couriers; call inside the seeding write.
void seedDemoOrders(Db& db, const SeedIds& facilityIds, const SeedIds& userIds, std::int64_t now);

// Puts the demo orders that nobody has acted on back to their seeded status, with their times
// moved to now: a demo started on an old store still has fresh orders and today's visits.
void refreshDemoOrders(Db& db, std::int64_t now);

// A new marketplace order arriving from a patient, for the demo's new-order alert.
struct PlacedOrder {
    std::int64_t id;
    std::string code;
    std::int64_t providerId;
    std::int64_t respondBy;
};
// For the facility, or for the first active radiology centre when none is given.
PlacedOrder placeDemoOrder(Db& db, std::optional<std::int64_t> providerId, std::int64_t now);

}  // namespace zuvo::devserver
