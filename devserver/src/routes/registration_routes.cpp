/*
 * Handles facility sign-up in two steps. First, an applicant posts a facility together with its
 * owner account and licence files, which creates a pending provider. Later, a signed-in owner of
 * an incomplete provider fills in the missing details, which makes it active. Both handlers check
 * every field through a FormCheck before touching the store, then do all their writes inside one
 * db.write call. readFacility and storeDocuments are shared by both handlers. Completion differs
 * in that the licence number is optional and the provider row is updated instead of inserted.
 */
#include <array>

#include "attachments.h"
#include "crypto.h"
#include "regions_data.h"
#include "routes.h"
#include "users.h"

namespace zuvo::devserver {

namespace {

// The most licence files one request may carry; it is handed to readUploads together with the
// multipart field name below.
constexpr std::size_t kMaxDocuments = 5;
constexpr std::string_view kDocumentsPart = "documents[]";
// Only these four type values pass submitRegistration's check; any other non-empty value fails the
// type field.
constexpr std::array<std::string_view, 4> kFacilityTypes = {"clinic", "pharmacy", "lab",
                                                            "radiology"};

// The facility's own fields, shared by the application and its completion.
struct FacilityFields {
    std::string nameAr;
    std::string phone;
    std::string city;
    std::string area;
    std::string address;
    std::string licenseNumber;
};

// Reads the six facility fields into one struct. licenseRequired chooses a required or an optional
// check for the licence number.
FacilityFields readFacility(FormCheck& check, bool licenseRequired) {
    FacilityFields f;
    f.nameAr = check.required("name_ar", 150);
    f.phone = check.phone("phone");
    f.city = check.required("city", 100);
    // The governorate test runs only when the required check already passed, so a field never gets
    // two errors. A free-typed city name that is not in the list gets the choose-from-list error.
    if (!f.city.empty() && !check.failed("city") && !isGovernorate(f.city)) {
        check.fail("city", "اختر من القائمة");
    }
    f.area = check.required("area", 100);
    f.address = check.required("address", 500);
    f.licenseNumber = licenseRequired ? check.required("license_number", 100)
                                      : check.optional("license_number", 100);
    return f;
}

// Each upload becomes its own attachment row with purpose license, tied to both the provider and
// the uploading user. An empty list writes nothing.
void storeDocuments(Db& db, std::int64_t providerId, std::int64_t userId,
                    const std::vector<Upload>& documents, std::int64_t now) {
    for (const auto& document : documents) {
        insertAttachment(db, providerId, userId, "license", document, now);
    }
}

void submitRegistration(Call& call) {
    FormCheck check(call);
    const std::string type = check.required("type", 20);
    if (!type.empty() &&
        std::find(kFacilityTypes.begin(), kFacilityTypes.end(), type) == kFacilityTypes.end()) {
        check.fail("type", "نوع المنشأة غير معروف");
    }
    const FacilityFields facility = readFacility(check, true);
    const std::string ownerName = check.required("owner_name", 150);
    const std::string ownerPhone = check.mobile("owner_phone");
    const std::string ownerEmail = check.email("owner_email");
    const std::string password = check.password("password", "password_confirmation");
    const auto documents = readUploads(call, check, kDocumentsPart, "documents", kMaxDocuments);
    check.done();

    // Hashed before db.write, which keeps the slow hash out of the store's lock, as seedDemoData
    // does.
    const std::string hash = crypto::hashPassword(password);
    auto& db = call.app.db;
    const std::int64_t now = call.app.clock.now();
    const std::int64_t providerId = db.write([&] {
        // The check runs inside the same write as the inserts, so it and the inserts share one
        // hold on the store. users.email is NOCASE, so an address that differs only in case counts
        // as taken. The 422 puts the message under owner_email in the same shape the form errors
        // use.
        if (db.query("SELECT 1 FROM users WHERE email = ?", ownerEmail).step()) {
            constexpr std::string_view kTaken = "هذا البريد الإلكتروني مسجل بالفعل";
            throw HttpError{422, std::string(kTaken), {{"owner_email", json::array{kTaken}}}};
        }
        // name_en starts as the Arabic name, and the status inserted here is always pending.
        db.run(
            "INSERT INTO providers (type, status, name_ar, name_en, phone, city, area, address, "
            "license_number, created_at) VALUES (?, 'pending', ?, ?, ?, ?, ?, ?, ?, ?)",
            type, facility.nameAr, facility.nameAr, facility.phone, facility.city, facility.area,
            facility.address, facility.licenseNumber, now);
        // lastInsertId is read right after each insert, before the next insert replaces it.
        const std::int64_t provider = db.lastInsertId();
        db.run(
            "INSERT INTO users (email, name, phone, password_hash, created_at) VALUES (?,?,?,?,?)",
            ownerEmail, ownerName, ownerPhone, hash, now);
        const std::int64_t owner = db.lastInsertId();
        // invited is left at its default 0, and completeRegistration's lookup requires that value
        // to find this provider later.
        db.run(
            "INSERT INTO memberships (user_id, provider_id, role, created_at) "
            "VALUES (?, ?, 'owner', ?)",
            owner, provider, now);
        storeDocuments(db, provider, owner, documents, now);
        return provider;
    });
    // 201 with the new provider id; the status echoes the pending value inserted above.
    call.send(201, json::object{
                       {"message", "تم استلام طلبك، وسنراجع البيانات خلال يومي عمل."},
                       {"data", {{"provider_id", providerId}, {"status", "pending"}}},
                   });
}

// Activates the signed-in user's incomplete provider. It finds the provider through an owner,
// non-invited membership, checks the form, updates the row, then returns the refreshed user.
void completeRegistration(Call& call) {
    auto& db = call.app.db;
    // The lookup runs before the form is read, so a user with nothing to complete gets 403 without
    // any field errors. When several providers match, the oldest membership wins through ORDER BY
    // m.id.
    const auto providerId = db.read([&]() -> std::optional<std::int64_t> {
        auto q = db.query(
            "SELECT p.id FROM memberships m JOIN providers p ON p.id = m.provider_id "
            "WHERE m.user_id = ? AND m.role = 'owner' AND m.invited = 0 "
            "AND p.status = 'incomplete' ORDER BY m.id LIMIT 1",
            call.userId());
        return q.step() ? std::optional(q.integer(0)) : std::nullopt;
    });
    if (!providerId) {
        throw HttpError{403, "لا توجد بيانات مطلوب استكمالها لهذا الحساب.", {}};
    }

    FormCheck check(call);
    const FacilityFields facility = readFacility(check, false);
    // A blank name_en falls back to the Arabic name in the update below.
    std::string nameEn = check.optional("name_en", 150);
    const auto documents = readUploads(call, check, kDocumentsPart, "documents", kMaxDocuments);
    check.done();

    const std::int64_t now = call.app.clock.now();
    auto user = db.write([&] {
        // The licence number is bound twice because the CASE keeps the stored value when the new
        // one is blank. The status = 'incomplete' guard makes the update match nothing if another
        // request already moved the provider on.
        db.run(
            "UPDATE providers SET name_ar = ?, name_en = ?, phone = ?, city = ?, area = ?, "
            "address = ?, license_number = CASE WHEN ? = '' THEN license_number ELSE ? END, "
            "status = 'active' WHERE id = ? AND status = 'incomplete'",
            facility.nameAr, nameEn.empty() ? facility.nameAr : nameEn, facility.phone,
            facility.city, facility.area, facility.address, facility.licenseNumber,
            facility.licenseNumber, *providerId);
        // changes() counts the rows hit by the update just run. Zero means the guard failed, and
        // the throw happens before any documents are stored.
        if (db.changes() != 1) {
            // Completed by another request in the meantime.
            throw HttpError{409, "تم استكمال البيانات من قبل.", {}};
        }
        storeDocuments(db, *providerId, call.userId(), documents, now);
        // Built inside the same write, so the returned memberships already show the provider as
        // active.
        return userJson(db, call.userId());
    });
    call.send(200, json::object{{"message", "تم استكمال البيانات وتفعيل الحساب."},
                                {"data", std::move(user)}});
}

}  // namespace

// Registration is public. Completion is signed because it relies on call.userId().
void addRegistrationRoutes(Api& api) {
    api.post("/provider-registrations", Access::Public, submitRegistration);
    api.post("/provider/complete-registration", Access::Signed, completeRegistration);
}

}  // namespace zuvo::devserver
