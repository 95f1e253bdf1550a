#pragma once

// Records the server describes the same way everywhere: facility kind, patient, public facility
// profile and one page of a paged list. Built only from server JSON; never sent back.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "json/json.h"
#include "models/convert.h"

namespace zuvo {

enum class FacilityType { clinic, pharmacy, lab, radiology };

// Exact, case-sensitive wire names; anything else (or nothing) is a pharmacy.
FacilityType parseFacilityType(const std::optional<QString>& text);
QString wireName(FacilityType type);

struct Patient {
    qint64 id = 0;
    QString relation = QStringLiteral("self");
    QString name;
    std::optional<QString> gender;
    std::optional<QString> birthDate;
    std::optional<qint64> age;

    static Patient fromJson(const json::Object& o);

    bool isSelf() const { return relation == QLatin1String("self"); }
    QString relationLabel() const;
    // Relation (unless self), age, gender, joined with " · "; empty when none applies.
    QString summary() const;

    bool operator==(const Patient&) const = default;
};

struct Facility {
    qint64 id = 0;
    FacilityType type = FacilityType::pharmacy;
    std::optional<QString> name, logoUrl, about, phone, city, area, address;
    std::optional<bool> is24h, delivers, isConnected;
    std::optional<double> deliveryFee, minOrder, rating, distanceKm, lat, lng;
    std::optional<qint64> ratingsCount, depositPercent;
    std::optional<QStringList> paymentMethods;

    static Facility fromJson(const json::Object& o);
};

// One page of a paged list: only the items are kept; the paging numbers are not used.
template <class T>
struct Paged {
    std::vector<T> data;

    static Paged fromJson(const json::Object& response,
                          const std::function<T(const json::Object&)>& item) {
        const json::Value* list = json::find(response, "data");
        if (!list || !list->is_array()) {
            throw RecordError("page: \"data\" must be a list");
        }
        Paged page;
        page.data.reserve(list->get_array().size());
        for (const json::Value& v : list->get_array()) {
            if (!v.is_object()) {
                throw RecordError("page: every item must be an object");
            }
            page.data.push_back(item(v.get_object()));
        }
        return page;
    }
};

// One facility the signed-in person belongs to (or has been invited to).
struct Membership {
    std::optional<qint64> memberId;
    bool invited = false;
    bool isActiveFlag = true;  // the "is_active" switch, not the facility's approval status
    qint64 providerId = 0;
    QString providerName;
    FacilityType providerType = FacilityType::pharmacy;
    QString providerStatus = QStringLiteral("pending");
    QString role = QStringLiteral("owner");
    QStringList permissions;

    static Membership fromJson(const json::Object& o);

    bool isPending() const { return providerStatus == QLatin1String("pending"); }
    bool isActive() const { return providerStatus == QLatin1String("active"); }
    bool isIncomplete() const { return providerStatus == QLatin1String("incomplete"); }
    bool isBlocked() const {
        return providerStatus == QLatin1String("rejected") ||
               providerStatus == QLatin1String("suspended");
    }
    bool isOwner() const { return role == QLatin1String("owner"); }
    bool canManage() const { return isOwner() || role == QLatin1String("manager"); }
    bool can(const QString& permission) const {
        return isOwner() || permissions.contains(permission);
    }
    bool canAny(const QStringList& wanted) const;
    QString roleLabel() const;

    bool operator==(const Membership&) const = default;
};

struct AppUser {
    QString email;
    std::optional<QString> name;
    std::optional<QString> phone;
    std::optional<Patient> selfPatient;
    std::vector<Membership> memberships;

    static AppUser fromJson(const json::Object& o);
};

// The answer to a sign-in.
struct AuthSession {
    QString token;
    AppUser user;

    static AuthSession fromJson(const json::Object& o);
};

}  // namespace zuvo
