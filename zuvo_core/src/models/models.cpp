/*
 * Builds the app's records from server JSON objects and supplies their Arabic labels. Each
 * fromJson reads keys through the json lookups and the convert helpers, so most fields fall back
 * to a default or stay absent. requireInt and check throw RecordError for keys the record cannot
 * do without or whose type must hold. The parsers nest: AuthSession reads a user, and AppUser
 * reads its self patient and every membership, so an error at any depth fails the whole outer
 * read.
 */
#include "models/models.h"

namespace zuvo {

// Absent or unrecognised text, including "Lab" in a different case, gives pharmacy.
FacilityType parseFacilityType(const std::optional<QString>& text) {
    if (!text) {
        return FacilityType::pharmacy;
    }
    if (*text == QLatin1String("clinic")) {
        return FacilityType::clinic;
    }
    if (*text == QLatin1String("lab")) {
        return FacilityType::lab;
    }
    if (*text == QLatin1String("radiology")) {
        return FacilityType::radiology;
    }
    return FacilityType::pharmacy;
}

// The inverse of parseFacilityType for the four kinds; the return after the switch is reached only
// for a value outside the enum.
QString wireName(FacilityType type) {
    switch (type) {
        case FacilityType::clinic:
            return QStringLiteral("clinic");
        case FacilityType::pharmacy:
            return QStringLiteral("pharmacy");
        case FacilityType::lab:
            return QStringLiteral("lab");
        case FacilityType::radiology:
            return QStringLiteral("radiology");
    }
    return QStringLiteral("pharmacy");
}

Patient Patient::fromJson(const json::Object& o) {
    Patient p;
    // id is the only required key. relation defaults to "self", name to empty text, and the
    // optional fields stay absent.
    p.id = requireInt(o, "id", "patient");
    p.relation = json::string(o, "relation", QStringLiteral("self"));
    p.name = json::string(o, "name");
    p.gender = json::optString(o, "gender");
    p.birthDate = json::optString(o, "birth_date");
    // Accepts 30 or "30", but not 30.5.
    p.age = _toInt(o, "age");
    return p;
}

QString Patient::relationLabel() const {
    static const std::pair<const char*, const char*> labels[] = {
        {"self", "أنا"},          {"child", "ابن / ابنة"}, {"parent", "أب / أم"},
        {"spouse", "زوج / زوجة"}, {"sibling", "أخ / أخت"}, {"other", "آخر"},
    };
    for (const auto& [key, label] : labels) {
        if (relation == QLatin1String(key)) {
            return QString::fromUtf8(label);
        }
    }
    // An unknown relation code is shown as it is.
    return relation;
}

// Parts come in a fixed order: relation, age, gender. A child aged 7 who is male gives three
// parts, while self with no age or gender gives "". The age digits stay ASCII.
QString Patient::summary() const {
    QStringList parts;
    if (!isSelf()) {
        parts << relationLabel();
    }
    if (age) {
        parts << QString::number(*age) + QStringLiteral(" سنة");
    }
    if (gender == QLatin1String("male")) {
        parts << QStringLiteral("ذكر");
    } else if (gender == QLatin1String("female")) {
        parts << QStringLiteral("أنثى");
    }
    return parts.join(QStringLiteral(" · "));
}

Facility Facility::fromJson(const json::Object& o) {
    Facility f;
    // Only id is required. Other fields stay absent when they are missing, null or of the wrong
    // kind, so "is_24h": "yes" leaves is24h empty, while numbers may arrive as text.
    f.id = requireInt(o, "id", "facility");
    f.type = parseFacilityType(json::optString(o, "type"));
    f.name = json::optString(o, "name");
    f.logoUrl = json::optString(o, "logo_url");
    f.about = json::optString(o, "about");
    f.phone = json::optString(o, "phone");
    f.city = json::optString(o, "city");
    f.area = json::optString(o, "area");
    f.address = json::optString(o, "address");
    f.is24h = json::optBool(o, "is_24h");
    f.delivers = json::optBool(o, "delivers");
    f.isConnected = json::optBool(o, "is_connected");
    f.deliveryFee = _toDouble(o, "delivery_fee");
    f.minOrder = _toDouble(o, "min_order");
    f.rating = _toDouble(o, "rating");
    f.distanceKm = _toDouble(o, "distance_km");
    f.lat = _toDouble(o, "lat");
    f.lng = _toDouble(o, "lng");
    f.ratingsCount = _toInt(o, "ratings_count");
    f.depositPercent = _toInt(o, "deposit_percent");
    // paymentMethods is set only for an array, so an empty array gives an empty list, which is
    // different from absent.
    if (const json::Value* methods = json::find(o, "payment_methods");
        methods && methods->is_array()) {
        f.paymentMethods = _strings(methods);
    }
    return f;
}

namespace {

// A key whose value, when present, must have one type or the whole record fails to read.
void check(const json::Object& o, std::string_view key, bool (json::Value::*is)() const noexcept,
           const char* record) {
    const json::Value* v = json::find(o, key);
    // Calls the given Value predicate through the member pointer; a missing or null key passes.
    if (v && !(v->*is)()) {
        throw RecordError(std::string(record) + ": \"" + std::string(key) +
                          "\" has the wrong type");
    }
}

}  // namespace

Membership Membership::fromJson(const json::Object& o) {
    Membership m;
    // Only an integer member_id is read, so a string or a real leaves memberId absent instead of
    // throwing.
    if (const json::Value* id = json::find(o, "member_id");
        id && (id->is_int64() || id->is_uint64())) {
        m.memberId = requireInt(o, "member_id", "membership");
    }
    const json::Value* invited = json::find(o, "invited");
    m.invited = invited && invited->is_bool() && invited->get_bool();
    const json::Value* active = json::find(o, "is_active");
    // Active unless the value is the JSON boolean false; the text "false" or a missing key leaves
    // it true.
    m.isActiveFlag = !(active && active->is_bool() && !active->get_bool());
    m.providerId = requireInt(o, "provider_id", "membership");
    m.providerName = json::string(o, "provider_name");
    m.providerType = parseFacilityType(json::optString(o, "provider_type"));
    m.providerStatus = json::string(o, "provider_status", QStringLiteral("pending"));
    m.role = json::string(o, "role", QStringLiteral("owner"));
    m.permissions = _strings(o, "permissions");
    // biometric_code is not stored, but a present non-string value fails the whole membership.
    check(o, "biometric_code", &json::Value::is_string, "membership");
    (void)_toInt(o, "shift_id");
    return m;
}

bool Membership::canAny(const QStringList& wanted) const {
    // An owner passes even when wanted is empty; anyone else needs at least one listed permission.
    if (isOwner()) {
        return true;
    }
    for (const QString& p : wanted) {
        if (permissions.contains(p)) {
            return true;
        }
    }
    return false;
}

QString Membership::roleLabel() const {
    static const std::pair<const char*, const char*> labels[] = {
        {"owner", "مالك"},           {"manager", "مدير"},     {"doctor", "طبيب"},
        {"receptionist", "استقبال"}, {"pharmacist", "صيدلي"}, {"cashier", "كاشير"},
        {"technician", "فني"},       {"delivery", "مندوب"},
    };
    for (const auto& [key, label] : labels) {
        if (role == QLatin1String(key)) {
            return QString::fromUtf8(label);
        }
    }
    // An unknown role code is shown as it is.
    return role;
}

AppUser AppUser::fromJson(const json::Object& o) {
    AppUser u;
    // These three calls only gate the read: a missing id, or email_verified or avatar_url of the
    // wrong kind, throws.
    requireInt(o, "id", "user");
    check(o, "email_verified", &json::Value::is_bool, "user");
    check(o, "avatar_url", &json::Value::is_string, "user");
    u.email = json::string(o, "email");
    u.name = json::optString(o, "name");
    u.phone = json::optString(o, "phone");
    // A self_patient that is not an object stays absent, but one without an integer id throws.
    if (const json::Object* self = json::object(o, "self_patient")) {
        u.selfPatient = Patient::fromJson(*self);
    }
    // A missing or null list leaves memberships empty. A non-list, any non-object entry, or any
    // failing membership throws.
    if (const json::Value* list = json::find(o, "memberships")) {
        if (!list->is_array()) {
            throw RecordError("user: \"memberships\" must be a list");
        }
        for (const json::Value& m : list->get_array()) {
            if (!m.is_object()) {
                throw RecordError("user: every membership must be an object");
            }
            u.memberships.push_back(Membership::fromJson(m.get_object()));
        }
    }
    return u;
}

AuthSession AuthSession::fromJson(const json::Object& o) {
    AuthSession s;
    const auto token = json::optString(o, "token");
    const json::Object* user = json::object(o, "user");
    // A token that is not a string reads as absent, so it fails here the same as a missing one.
    if (!token || !user) {
        throw RecordError("sign-in answer: \"token\" and \"user\" are required");
    }
    check(o, "needs_profile", &json::Value::is_bool, "sign-in answer");
    s.token = *token;
    // Errors from the nested user read propagate, so the sign-in answer fails as a whole.
    s.user = AppUser::fromJson(*user);
    return s;
}

}  // namespace zuvo
