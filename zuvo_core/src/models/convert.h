#pragma once

// Tolerant conversions shared by every record parser: numbers and dates may arrive as text, and a
// missing or null value is simply absent. Callers apply their own defaults afterwards.

#include <QDateTime>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "json/json.h"

namespace zuvo {

// A server object that does not have the shape a record needs (a required key missing or of the
// wrong type). Screens show their generic message for it.
class RecordError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The text form parsed as a whole decimal integer; "34.0", "3e2", "" and words give nothing.
std::optional<qint64> _toInt(const json::Value* value);
std::optional<double> _toDouble(const json::Value* value);
// ISO-8601 date or date-time, converted to local time; nothing when it does not parse.
std::optional<QDateTime> _toDate(const json::Value* value);
QStringList _strings(const json::Value* value);

inline std::optional<qint64> _toInt(const json::Object& o, std::string_view key) {
    return _toInt(json::find(o, key));
}
inline std::optional<double> _toDouble(const json::Object& o, std::string_view key) {
    return _toDouble(json::find(o, key));
}
inline std::optional<QDateTime> _toDate(const json::Object& o, std::string_view key) {
    return _toDate(json::find(o, key));
}
inline QStringList _strings(const json::Object& o, std::string_view key) {
    return _strings(json::find(o, key));
}

// Parses ISO-8601 text ("2026-03-01", "2026-03-01T09:30:00Z", "2026-03-01 09:30:00.123+02:00").
std::optional<QDateTime> parseIsoDateTime(const QString& text);

// A required JSON integer (not a real, not text); throws RecordError naming the record and key.
qint64 requireInt(const json::Object& o, std::string_view key, const char* record);

}  // namespace zuvo
