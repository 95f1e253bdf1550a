#pragma once

// The names of Egypt's governorates, cities and districts: a built-in table, with governorates and
// cities replaced for the run by the server's current list when it can be fetched.

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace zuvo {

class EgyptLocations {
  public:
    // Fetches the served table; never fails (the catalogue keeps what it had).
    static QCoro::Task<void> refresh();
    static QCoro::Task<void> refresh(QString baseUrl, std::chrono::milliseconds timeout);

    static QStringList governorates();
    static QStringList cities(const std::optional<QString>& governorate);
    static QStringList districts(const std::optional<QString>& governorate,
                                 const std::optional<QString>& city);

    static bool hasServedTable();
    static void forgetServedTable();  // tests start from the built-in table
};

struct LocationValue {
    std::optional<QString> governorate;
    std::optional<QString> city;
    std::optional<QString> district;

    // The district before the address ("district، address"), unless it is "أخرى".
    QString withDistrict(const QString& address) const;
    bool operator==(const LocationValue&) const = default;
};

}  // namespace zuvo
