/*
 * Connects Boost.JSON values to Qt bytes and strings, converts text as UTF-8 both ways, renders
 * any value as text, and provides lookups that never throw. Every typed lookup goes through find,
 * so an explicit null, a missing key and a value of the wrong kind all read as absent or as the
 * fallback. textForm is what lets the conversion helpers accept numbers and dates sent either as
 * JSON numbers or as strings.
 */
#include "json/json.h"

#include <QStringList>
#include <charconv>
#include <cmath>

namespace zuvo::json {

std::optional<Value> parse(QByteArrayView bytes) {
    boost::system::error_code ec;
    // The error_code overload reports malformed input through ec instead of throwing.
    Value v = boost::json::parse(std::string_view(bytes.data(), size_t(bytes.size())), ec);
    if (ec) {
        return std::nullopt;
    }
    return v;
}

QByteArray serialize(const Value& value) {
    const std::string s = boost::json::serialize(value);
    // Boost writes compact UTF-8 JSON text, which is copied into the QByteArray.
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString toQString(boost::json::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

boost::json::string fromQString(const QString& s) {
    // utf8 outlives the boost::json::string construction, which copies the bytes.
    const QByteArray utf8 = s.toUtf8();
    return boost::json::string(std::string_view(utf8.constData(), size_t(utf8.size())));
}

namespace {

// Every real is written so that it reads as a real. NaN and the infinities get fixed words, whole
// values below 1e21 get one decimal (34 gives "34.0"), and everything else gets the shortest
// round-trip form.
QString realText(double d) {
    if (std::isnan(d)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(d)) {
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    if (d == std::trunc(d) && std::fabs(d) < 1e21) {
        char buf[64];
        // Fixed notation with precision 1 always writes exactly one digit after the point.
        auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 1);
        return QString::fromLatin1(buf, r.ptr - buf);
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    QString text = QString::fromLatin1(buf, r.ptr - buf);
    // Exponents are written with an explicit sign, as the server's own clients print them.
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    // Checks the bounds before indexing, then adds '+' only when the exponent has no sign.
    if (e >= 0 && e + 1 < text.size() && text[e + 1] != QLatin1Char('-') &&
        text[e + 1] != QLatin1Char('+')) {
        text.insert(e + 1, QLatin1Char('+'));
    }
    return text;
}

}  // namespace

// The switch covers every Boost.JSON kind; the final return is reached only for a kind outside
// that enum.
QString textForm(const Value& value) {
    switch (value.kind()) {
        case boost::json::kind::string:
            return toQString(value.get_string());
        case boost::json::kind::int64:
            return QString::number(value.get_int64());
        case boost::json::kind::uint64:
            return QString::number(value.get_uint64());
        case boost::json::kind::double_:
            return realText(value.get_double());
        case boost::json::kind::bool_:
            return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
        case boost::json::kind::null:
            return QStringLiteral("null");
        case boost::json::kind::object:
        case boost::json::kind::array:
            return QString::fromUtf8(json::serialize(value));
    }
    return {};
}

// The returned pointer points into object and stays valid only while object is alive and
// unchanged.
const Value* find(const Object& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->value().is_null()) {
        return nullptr;
    }
    return &it->value();
}

// Only strings count: the number 5 reads as absent here, whereas textForm would give "5".
std::optional<QString> optString(const Object& object, std::string_view key) {
    const Value* v = find(object, key);
    if (!v || !v->is_string()) {
        return std::nullopt;
    }
    return toQString(v->get_string());
}

QString string(const Object& object, std::string_view key, const QString& fallback) {
    return optString(object, key).value_or(fallback);
}

std::optional<bool> optBool(const Object& object, std::string_view key) {
    const Value* v = find(object, key);
    // Only JSON booleans count, so 1 or "true" read as absent and boolean() returns its fallback.
    if (!v || !v->is_bool()) {
        return std::nullopt;
    }
    return v->get_bool();
}

bool boolean(const Object& object, std::string_view key, bool fallback) {
    return optBool(object, key).value_or(fallback);
}

// A present value of another kind gives nullptr, just like a missing key.
const Object* object(const Object& object, std::string_view key) {
    const Value* v = find(object, key);
    return v && v->is_object() ? &v->get_object() : nullptr;
}

const Array* array(const Object& object, std::string_view key) {
    const Value* v = find(object, key);
    return v && v->is_array() ? &v->get_array() : nullptr;
}

Value fromStrings(const QStringList& list) {
    Array a;
    // Reserving once keeps the loop from reallocating; each entry is converted to a UTF-8 JSON
    // string.
    a.reserve(size_t(list.size()));
    for (const QString& s : list) {
        a.emplace_back(fromQString(s));
    }
    return a;
}

}  // namespace zuvo::json
