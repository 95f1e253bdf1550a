#include "models/models.h"

namespace zuvo {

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
    p.id = requireInt(o, "id", "patient");
    p.relation = json::string(o, "relation", QStringLiteral("self"));
    p.name = json::string(o, "name");
    p.gender = json::optString(o, "gender");
    p.birthDate = json::optString(o, "birth_date");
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
    return relation;
}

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
    if (const json::Value* methods = json::find(o, "payment_methods");
        methods && methods->is_array()) {
        f.paymentMethods = _strings(methods);
    }
    return f;
}

}  // namespace zuvo
