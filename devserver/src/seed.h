#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db.h"

namespace zuvo::devserver {

struct DemoFacility {
    std::string_view key;
    std::string_view nameAr;
    std::string_view nameEn;
    std::string_view type;
    std::string_view status;
    std::string_view rejectionReason;  // empty: none
    std::string_view city;
    std::string_view area;
    std::string_view address;
};

// The seed table of demo sign-ins. The passwords live here and nowhere else.
struct DemoAccount {
    std::string_view email;
    std::string_view password;
    std::string_view name;
    std::string_view phone;
};

struct DemoMembership {
    std::string_view email;
    std::string_view facility;  // DemoFacility::key
    std::string_view role;
    std::string_view permissions;  // JSON list
    bool invited;
    std::string_view biometricCode;
};

std::span<const DemoFacility> demoFacilities();
std::span<const DemoAccount> demoAccounts();
std::span<const DemoMembership> demoMemberships();

// One line per account, as --list-demo-accounts and the start-up banner show it.
struct DemoListing {
    std::string role;
    std::string email;
    std::string password;
    std::string facility;
};
std::vector<DemoListing> demoListing();

// Small real files for demo attachments: a 1x1 PNG and a one-page PDF.
std::string_view demoPng();
std::string_view demoPdf();

// Fills an empty store, all in one transaction.
void seedDemoData(Db& db);

}  // namespace zuvo::devserver
