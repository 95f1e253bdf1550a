#pragma once

// The one place where server JSON meets Qt types. Server data stays in Boost.JSON values, which
// keep object key order and tell 42 from 42.0; records and repositories read it through these
// helpers.

#include <QByteArray>
#include <QString>
#include <boost/json.hpp>
#include <optional>
#include <string_view>

namespace zuvo::json {

using Value = boost::json::value;
using Object = boost::json::object;
using Array = boost::json::array;

// Parses a whole document; nothing on malformed input.
std::optional<Value> parse(QByteArrayView bytes);
QByteArray serialize(const Value& value);

QString toQString(boost::json::string_view s);
boost::json::string fromQString(const QString& s);
inline std::string_view key(const char* k) {
    return k;
}

// The text a value stands for when it is turned into text: strings as they are, integers in
// decimal, reals always with a fraction or exponent ("34.0", "1e+21"), true/false, "null", and
// the JSON text of objects and arrays.
QString textForm(const Value& value);

// Lookups that never throw. A missing key and an explicit null both read as absent.
const Value* find(const Object& object, std::string_view key);
std::optional<QString> optString(const Object& object, std::string_view key);
QString string(const Object& object, std::string_view key, const QString& fallback = {});
std::optional<bool> optBool(const Object& object, std::string_view key);
bool boolean(const Object& object, std::string_view key, bool fallback = false);
const Object* object(const Object& object, std::string_view key);
const Array* array(const Object& object, std::string_view key);

// A JSON value from a QString list, for request bodies.
Value fromStrings(const QStringList& list);

}  // namespace zuvo::json
