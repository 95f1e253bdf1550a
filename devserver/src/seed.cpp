/*
 * Holds the demo data as constant tables of facilities, accounts and memberships; memberships
 * refer to accounts by email and to facilities by key. The data is listed for display and also
 * written into an empty store. demoListing joins the tables in memory to give one line per
 * account. seedDemoData hashes the passwords first, then in one write inserts facilities, users
 * and memberships in that order, mapping keys and emails to the new row ids so later rows can
 * refer to them. The same write adds licence files for one centre, demo orders, a fresh link key
 * and the seeded marker that openStore checks.
 */
#include "seed.h"

#include <array>
#include <map>

#include "crypto.h"
#include "order_seed.h"

namespace zuvo::devserver {

namespace {

// Stored verbatim as the manager membership's JSON permissions text.
constexpr std::string_view kManagerPermissions =
    R"(["reports.view","accounting.view","accounting.manage","accounting.close_day"])";

// The facilities span the active, pending, suspended, rejected and incomplete statuses. Only the
// rejected one carries a reason. The incomplete one has an empty English name, city, area and
// address, which is the state completeRegistration fills in.
constexpr std::array kFacilities = {
    DemoFacility{"nour", "مركز النور للأشعة", "Al Nour Radiology", "radiology", "active", "",
                 "القاهرة", "مدينة نصر", "الحي السابع، 12 شارع عباس العقاد"},
    DemoFacility{"hayah", "مركز الحياة للأشعة", "Al Hayah Radiology", "radiology", "active", "",
                 "الجيزة", "الدقي والمهندسين", "المهندسين، 5 شارع جامعة الدول العربية"},
    DemoFacility{"amal", "مركز الأمل للأشعة", "Al Amal Radiology", "radiology", "pending", "",
                 "الإسكندرية", "سموحة", "14 شارع فوزي معاذ"},
    DemoFacility{"salam", "مركز السلام للأشعة", "Al Salam Radiology", "radiology", "suspended", "",
                 "الدقهلية", "المنصورة", "شارع الجمهورية"},
    DemoFacility{"rahma", "مركز الرحمة للأشعة", "Al Rahma Radiology", "radiology", "rejected",
                 "صور الترخيص غير واضحة، ورقم الترخيص لا يطابق سجل مديرية الصحة.", "أسيوط", "أسيوط",
                 "شارع الجمهورية أمام المحافظة"},
    DemoFacility{"huda", "مركز الهدى للأشعة", "", "radiology", "incomplete", "", "", "", ""},
    DemoFacility{"shifa_pharmacy", "صيدلية الشفاء", "Al Shifa Pharmacy", "pharmacy", "active", "",
                 "القاهرة", "مصر الجديدة", "روكسي، 3 شارع الأهرام"},
};

// Order matters: seedDemoData pairs each account with hashes[i] by index, and demoListing prints
// the accounts in this order.
constexpr std::array kAccounts = {
    DemoAccount{"owner@alnour.test", "owner-1234", "أحمد عبد الرحمن", "01001234567"},
    DemoAccount{"manager@alnour.test", "manager-1234", "منى السيد", "01112345678"},
    DemoAccount{"reception@alnour.test", "reception-1234", "سارة محمود", "01223456789"},
    DemoAccount{"cashier@alnour.test", "cashier-1234", "محمد علي", "01534567890"},
    DemoAccount{"tech@alnour.test", "tech-1234", "كريم حسن", "01045678901"},
    DemoAccount{"doctor@alnour.test", "doctor-1234", "د. هالة فؤاد", "01156789012"},
    DemoAccount{"invited@alnour.test", "invited-1234", "يوسف إبراهيم", "01267890123"},
    DemoAccount{"pending@alamal.test", "pending-1234", "عمرو شريف", "01078901234"},
    DemoAccount{"suspended@alsalam.test", "suspended-1234", "خالد منصور", "01189012345"},
    DemoAccount{"rejected@alrahma.test", "rejected-1234", "رانيا عادل", "01290123456"},
    DemoAccount{"incomplete@alhuda.test", "incomplete-1234", "طارق نبيل", "01501234567"},
    DemoAccount{"pharmacy@alshifa.test", "pharmacy-1234", "نادية سمير", "01012398765"},
};

// Rows name an account email and a facility key, which seedDemoData resolves with .at(), so a
// misspelt key throws instead of inserting a bad row. The doctor account belongs to two
// facilities, and one membership is flagged invited.
constexpr std::array kMemberships = {
    DemoMembership{"owner@alnour.test", "nour", "owner", "[]", false, "1001"},
    DemoMembership{"manager@alnour.test", "nour", "manager", kManagerPermissions, false, "1002"},
    DemoMembership{"reception@alnour.test", "nour", "receptionist", "[]", false, "1003"},
    DemoMembership{"cashier@alnour.test", "nour", "cashier",
                   R"(["accounting.view","accounting.close_day"])", false, "1004"},
    DemoMembership{"tech@alnour.test", "nour", "technician", "[]", false, "1005"},
    DemoMembership{"doctor@alnour.test", "nour", "doctor", R"(["reports.view"])", false, "1006"},
    DemoMembership{"doctor@alnour.test", "hayah", "doctor", R"(["reports.view"])", false, "2001"},
    DemoMembership{"invited@alnour.test", "nour", "technician", "[]", true, ""},
    DemoMembership{"pending@alamal.test", "amal", "owner", "[]", false, ""},
    DemoMembership{"suspended@alsalam.test", "salam", "owner", "[]", false, ""},
    DemoMembership{"rejected@alrahma.test", "rahma", "owner", "[]", false, ""},
    DemoMembership{"incomplete@alhuda.test", "huda", "owner", "[]", false, ""},
    DemoMembership{"pharmacy@alshifa.test", "shifa_pharmacy", "pharmacist", "[]", false, ""},
};

// A 1x1 PNG and a one-page PDF: the licence scans of the demo centre.
constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
    0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
    0xD7, 0x63, 0x58, 0xB8, 0x6D, 0x2D, 0x00, 0x04, 0xE7, 0x02, 0x28, 0x6C, 0x2E, 0x7A,
    0x17, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
constexpr std::string_view kPdf =
    "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
    "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]>>endobj\n"
    "trailer<</Root 1 0 R>>\n%%EOF\n";

}  // namespace

std::span<const DemoFacility> demoFacilities() {
    return kFacilities;
}
std::span<const DemoAccount> demoAccounts() {
    return kAccounts;
}
std::span<const DemoMembership> demoMemberships() {
    return kMemberships;
}

// Views the byte array as chars without copying; the size is the whole array.
std::string_view demoPng() {
    return {reinterpret_cast<const char*>(kPng), sizeof kPng};
}
std::string_view demoPdf() {
    return kPdf;
}

// An account's role comes from its first membership, with " (invited)" appended when that
// membership is flagged. Each matching membership appends its facility name, separated by an
// Arabic comma. For the doctor account this gives doctor and both centre names. An account with no
// membership keeps an empty role and facility.
std::vector<DemoListing> demoListing() {
    std::map<std::string_view, std::string_view> facilityNames;
    for (const auto& f : kFacilities) {
        // Facility key to Arabic name, so each line can show names instead of keys.
        facilityNames[f.key] = f.nameAr;
    }
    std::vector<DemoListing> out;
    for (const auto& account : kAccounts) {
        DemoListing line{{}, std::string(account.email), std::string(account.password), {}};
        for (const auto& m : kMemberships) {
            if (m.email != account.email) {
                continue;
            }
            if (line.role.empty()) {
                line.role = m.invited ? std::string(m.role) + " (invited)" : std::string(m.role);
            } else {
                line.facility += "، ";
            }
            line.facility += facilityNames[m.facility];
        }
        out.push_back(std::move(line));
    }
    return out;
}

// Called by openStore only when the seeded marker is absent.
void seedDemoData(Db& db) {
    // Hashing is slow; do it before taking the store's lock.
    std::vector<std::string> hashes;
    for (const auto& account : kAccounts) {
        hashes.push_back(crypto::hashPassword(account.password));
    }
    // Every seed row shares this one wall-clock time, and it is passed on to the demo orders.
    const std::int64_t now = std::time(nullptr);

    db.write([&] {
        std::map<std::string_view, std::int64_t> facilityIds;
        for (const auto& f : kFacilities) {
            // Licence numbers count the facilities inserted so far, so the first gets RAD-1000 and
            // the second RAD-1001. The incomplete facility gets an empty number but still counts,
            // so the pharmacy, seventh in the table, gets RAD-1006. An empty rejection reason
            // binds NULL.
            db.run(
                "INSERT INTO providers (type, status, name_ar, name_en, city, area, address, "
                "license_number, rejection_reason, created_at) VALUES (?,?,?,?,?,?,?,?,?,?)",
                f.type, f.status, f.nameAr, f.nameEn, f.city, f.area, f.address,
                f.status == "incomplete" ? std::string()
                                         : "RAD-" + std::to_string(1000 + facilityIds.size()),
                f.rejectionReason.empty() ? std::optional<std::string_view>()
                                          : std::optional(f.rejectionReason),
                now);
            // Filled after each insert; this is what makes the size-based numbering above advance.
            facilityIds[f.key] = db.lastInsertId();
        }
        std::map<std::string_view, std::int64_t> userIds;
        for (std::size_t i = 0; i < kAccounts.size(); ++i) {
            const auto& a = kAccounts[i];
            db.run(
                "INSERT INTO users (email, name, phone, password_hash, created_at) "
                "VALUES (?,?,?,?,?)",
                a.email, a.name, a.phone, hashes[i], now);
            // Email to new user id, used by the membership rows and the attachments below.
            userIds[a.email] = db.lastInsertId();
        }
        for (const auto& m : kMemberships) {
            db.run(
                "INSERT INTO memberships (user_id, provider_id, role, permissions, invited, "
                "biometric_code, created_at) VALUES (?,?,?,?,?,?,?)",
                userIds.at(m.email), facilityIds.at(m.facility), m.role, m.permissions, m.invited,
                m.biometricCode, now);
        }
        const std::string_view png(reinterpret_cast<const char*>(kPng), sizeof kPng);
        // Two licence files for the nour centre, both recorded as uploaded by its owner account,
        // with the byte count stored alongside the data.
        for (auto [name, type, bytes] :
             {std::tuple{"license.png", "image/png", png},
              std::tuple{"commercial-register.pdf", "application/pdf", kPdf}}) {
            db.run(
                "INSERT INTO attachments (provider_id, uploaded_by, purpose, file_name, "
                "content_type, size, data, created_at) VALUES (?,?,?,?,?,?,?,?)",
                facilityIds.at("nour"), userIds.at("owner@alnour.test"), "license", name, type,
                static_cast<std::int64_t>(bytes.size()), Blob{bytes}, now);
        }
        // Orders need both id maps, so they come after facilities and users exist.
        seedDemoOrders(db, facilityIds, userIds, now);
        // A fresh random key for each store, which linkKey reads back. Without this row,
        // PlatformServer's constructor throws.
        db.run("INSERT INTO settings (key, value) VALUES ('link_key', ?)", crypto::randomSecret());
        // Written last in the same write, after the rest of the seed rows.
        db.run("INSERT INTO settings (key, value) VALUES ('seeded', '1')");
    });
}

}  // namespace zuvo::devserver
