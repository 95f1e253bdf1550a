/*
 * Reads loosely typed server values into optional numbers, dates and string lists. Each value is
 * first rendered with json::textForm and the text is then parsed, so it may be a JSON number or a
 * string holding one. Missing or null values give nullopt or an empty list. requireInt is the
 * strict counterpart: it accepts only JSON integers and throws RecordError otherwise.
 */
#include "models/convert.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace zuvo {

std::optional<qint64> _toInt(const json::Value* value) {
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    // textForm gives "42" for both 42 and "42", but "42.0" for the real 42.0, which the pattern
    // then rejects, as it does "true".
    const QString text = json::textForm(*value).trimmed();
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    // The pattern allows any number of digits, so "99999999999999999999" matches but overflows
    // qint64; ok is then false and the result is nullopt.
    const qint64 n = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> _toDouble(const json::Value* value) {
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    // JSON numbers convert directly; uint64 values above 2^53 lose precision in the double.
    if (value->is_double()) {
        return value->get_double();
    }
    if (value->is_int64()) {
        return double(value->get_int64());
    }
    if (value->is_uint64()) {
        return double(value->get_uint64());
    }
    bool ok = false;
    const double d = json::textForm(*value).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<QDateTime> parseIsoDateTime(const QString& input) {
    // Captures 1 to 8 are year, month, day, hour, minute, second, fraction and zone. Separators
    // are optional, so "20260301T0930Z" matches too.
    static const QRegularExpression iso(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                       "(?:[Tt ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                       " ?([Zz]|[+-]\\d\\d(?::?\\d\\d)?)?)?$"));
    const auto m = iso.match(input.trimmed());
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    // QDate checks the ranges; month 13 or 30 February makes it invalid, which is rejected below.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int ms = 0;
    if (const QString frac = m.captured(7); !frac.isEmpty()) {
        // Keeps at most three fraction digits and right-pads them: ".5" gives 500 ms, and
        // ".123456" gives 123.
        ms = frac.left(3).leftJustified(3, QLatin1Char('0')).toInt();
    }
    const QTime time(m.captured(4).isEmpty() ? 0 : m.captured(4).toInt(),
                     m.captured(5).isEmpty() ? 0 : m.captured(5).toInt(),
                     m.captured(6).isEmpty() ? 0 : m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    const QString zone = m.captured(8);
    if (zone.isEmpty()) {
        // With no zone, the wall-clock time is taken as local time; a bare "2026-03-01" becomes
        // local midnight.
        return QDateTime(date, time, Qt::LocalTime);
    }
    int offsetSeconds = 0;
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        // "+02:00" and "+0200" both give the digits "0200"; "+02" gives "02" and zero minutes.
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (minutes > 59) {
            return std::nullopt;
        }
        offsetSeconds =
            (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    QDateTime utc(date, time, Qt::UTC);
    // The offset is subtracted to reach UTC: "09:30+02:00" is 07:30 UTC, which is then shown in
    // local time.
    return utc.addSecs(-offsetSeconds).toLocalTime();
}

std::optional<QDateTime> _toDate(const json::Value* value) {
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    return parseIsoDateTime(json::textForm(*value));
}

QStringList _strings(const json::Value* value) {
    QStringList out;
    // Anything but an array, including a single string, gives an empty list.
    if (!value || !value->is_array()) {
        return out;
    }
    for (const json::Value& v : value->get_array()) {
        // Elements are not filtered: 3 becomes "3" and null becomes "null".
        out << json::textForm(v);
    }
    return out;
}

qint64 requireInt(const json::Object& o, std::string_view key, const char* record) {
    const json::Value* v = json::find(o, key);
    // Reals such as 5.0, numeric text such as "5", and uint64 values above INT64_MAX all fall
    // through to the throw.
    if (v && v->is_int64()) {
        return v->get_int64();
    }
    if (v && v->is_uint64() && v->get_uint64() <= uint64_t(INT64_MAX)) {
        return qint64(v->get_uint64());
    }
    // For example, a missing "id" read for "patient" gives the message: patient: "id" must be an
    // integer.
    throw RecordError(std::string(record) + ": \"" + std::string(key) + "\" must be an integer");
}

}  // namespace zuvo
