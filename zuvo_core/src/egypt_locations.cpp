/*
 * Answers location lists from a server table once one has been stored during this run, and
 * otherwise from the built-in table. refresh fetches /regions and stores a new table only when the
 * reply succeeds with a 2xx status and holds a JSON object whose "data" object maps governorate
 * names to non-empty arrays of cities. Any failure leaves the stored table as it was. The server
 * table holds only governorates and cities, so districts come from the built-in table, with a
 * two-entry fallback when the city has no districts listed there.
 */
#include "egypt_locations.h"

#include <qcoro/qcoronetworkreply.h>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <vector>

#include "api/await_reply.h"
#include "api/reply_timeouts.h"
#include "api/zuvo_config.h"
#include "egypt_locations_table.h"
#include "json/json.h"

namespace zuvo {

namespace {

using Table = std::vector<std::pair<QString, QStringList>>;

// Empty until a refresh succeeds; forgetServedTable empties it again.
std::optional<Table>& served() {
    static std::optional<Table> table;
    return table;
}

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Linear search by exact name; returns nullptr when the governorate is not in the built-in table.
const data::GovernorateRow* builtIn(const QString& governorate) {
    for (const auto& g : data::egyptLocationTable()) {
        if (text(g.name) == governorate) {
            return &g;
        }
    }
    return nullptr;
}

}  // namespace

QCoro::Task<void> EgyptLocations::refresh() {
    co_await refresh(ZuvoConfig::apiBaseUrl(), std::chrono::seconds(6));
}

QCoro::Task<void> EgyptLocations::refresh(QString baseUrl, std::chrono::milliseconds timeout) {
    // Its own request: no bearer token, no language preference, short time-outs.
    auto network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/regions")));
    request.setRawHeader("Accept", "application/json");
    // Qt adds the system's language when the header is missing; "*" states no preference.
    request.setRawHeader("Accept-Language", "*");
    QNetworkReply* reply = network->get(request);
    // Becomes null if the reply object is destroyed during the await; in that case nothing is read
    // from it.
    QPointer<QNetworkReply> guard(reply);
    armTimeouts(reply, timeout, timeout);
    co_await awaitReply(reply);
    if (!guard) {
        co_return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    // A transport error or a status outside 200–299, such as 404, keeps the stored table
    // unchanged.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        co_return;
    }
    const auto decoded = json::parse(body);
    if (!decoded || !decoded->is_object()) {
        co_return;
    }
    const json::Object* data = json::object(decoded->get_object(), "data");
    if (!data) {
        co_return;
    }
    Table table;
    for (const auto& entry : *data) {
        // Entries whose value is not an array, or is an empty array, are left out of the table.
        if (!entry.value().is_array() || entry.value().get_array().empty()) {
            continue;
        }
        QStringList cities;
        for (const json::Value& city : entry.value().get_array()) {
            cities << json::textForm(city);
        }
        table.emplace_back(json::toQString(entry.key()), cities);
    }
    // An empty result is not stored, because an empty stored table would make governorates()
    // return nothing instead of falling back to the built-in list.
    if (!table.empty()) {
        served() = std::move(table);
    }
}

QStringList EgyptLocations::governorates() {
    QStringList out;
    if (served()) {
        for (const auto& [name, cities] : *served()) {
            out << name;
        }
        return out;
    }
    for (const auto& g : data::egyptLocationTable()) {
        out << text(g.name);
    }
    return out;
}

QStringList EgyptLocations::cities(const std::optional<QString>& governorate) {
    QStringList out;
    if (!governorate) {
        return out;
    }
    // Once a server table exists, a governorate missing from it gives an empty list; the built-in
    // table is not consulted.
    if (served()) {
        for (const auto& [name, cities] : *served()) {
            if (name == *governorate) {
                return cities;
            }
        }
        return out;
    }
    if (const auto* g = builtIn(*governorate)) {
        for (const auto& c : g->cities) {
            out << text(c.name);
        }
    }
    return out;
}

QStringList EgyptLocations::districts(const std::optional<QString>& governorate,
                                      const std::optional<QString>& city) {
    if (!governorate || !city) {
        return {};
    }
    // Only the built-in table is searched here, so a city that appears only in the server table
    // gets the fallback pair.
    if (const auto* g = builtIn(*governorate)) {
        for (const auto& c : g->cities) {
            if (text(c.name) == *city && !c.districts.empty()) {
                QStringList out;
                for (const auto& d : c.districts) {
                    out << text(d);
                }
                return out;
            }
        }
    }
    return {QStringLiteral("وسط المدينة"), QStringLiteral("أخرى")};
}

bool EgyptLocations::hasServedTable() {
    return served().has_value();
}

void EgyptLocations::forgetServedTable() {
    served().reset();
}

QString LocationValue::withDistrict(const QString& address) const {
    // This literal matches the second fallback entry in districts, so choosing that entry leaves
    // the address unchanged.
    if (!district || *district == QStringLiteral("أخرى")) {
        return address;
    }
    const QString rest = address.trimmed();
    // A blank or whitespace-only address gives just the district; otherwise the district, an
    // Arabic comma and the trimmed address.
    return rest.isEmpty() ? *district : *district + QStringLiteral("، ") + rest;
}

}  // namespace zuvo
