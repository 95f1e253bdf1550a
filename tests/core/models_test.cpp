/*
 * Tests how records are read from JSON leniently: the conversion helpers accept numbers written as
 * strings and dates in several ISO forms, and the record parsers fill defaults but throw
 * RecordError when an id or list has the wrong shape. obj dereferences the parse result unchecked,
 * so it is only given valid object text.
 */
#include <gtest/gtest.h>

#include "models/models.h"

using namespace zuvo;

namespace {

json::Object obj(const char* text) {
    return json::parse(QByteArray(text))->as_object();
}

std::optional<json::Value> value(const char* text) {
    return json::parse(QByteArray(text));
}

TEST(ConversionsTest, LenientNumbers) {
    struct Case {
        const char* json;
        std::optional<qint64> asInt;
        std::optional<double> asDouble;
    };
    // _toInt takes integer numbers and integer strings but not 34.0 in either form, while
    // _toDouble also takes decimals and exponent strings such as 1e3. Empty or non-numeric text,
    // booleans, null and arrays give nullopt from both.
    const Case cases[] = {
        {"34", 34, 34.0},
        {"\"34\"", 34, 34.0},
        {"-7", -7, -7.0},
        {"34.0", std::nullopt, 34.0},
        {"\"34.0\"", std::nullopt, 34.0},
        {"12.5", std::nullopt, 12.5},
        {"\"1e3\"", std::nullopt, 1000.0},
        {"\"\"", std::nullopt, std::nullopt},
        {"\"abc\"", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
        {"[1]", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const json::Value v = *value(c.json);
        EXPECT_EQ(_toInt(&v), c.asInt) << c.json;
        EXPECT_EQ(_toDouble(&v), c.asDouble) << c.json;
    }
    EXPECT_EQ(_toInt(nullptr), std::nullopt);
    EXPECT_EQ(_toDouble(nullptr), std::nullopt);
}

TEST(ConversionsTest, DatesAreReadAsLocalTime) {
    struct Case {
        const char* text;
        qint64 utcMs;  // -1: no value
    };
    const qint64 base = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC).toMSecsSinceEpoch();
    // Each valid form names the same instant: 11:30+02:00 equals 09:30Z, and 07:30:00.250-02:00 is
    // 09:30:00.250Z, hence base + 250. A 30 February is rejected rather than rolled over, and each
    // result comes back in local time.
    const Case cases[] = {
        {"2026-03-01T09:30:00Z", base},
        {"2026-03-01T09:30:00.000000Z", base},
        {"2026-03-01T11:30:00+02:00", base},
        {"2026-03-01 07:30:00.250-02:00", base + 250},
        {"2026-02-30T09:30:00Z", -1},
        {"أمس", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        const json::Value v = json::fromQString(QString::fromUtf8(c.text));
        const auto d = _toDate(&v);
        if (c.utcMs < 0) {
            EXPECT_EQ(d, std::nullopt) << c.text;
            continue;
        }
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_EQ(d->toMSecsSinceEpoch(), c.utcMs) << c.text;
        EXPECT_EQ(d->timeSpec(), Qt::LocalTime) << c.text;
    }
    // Text with no zone is taken as local wall-clock time, and a bare date as local midnight.
    const json::Value noZone = json::fromQString("2026-03-01 09:30:00");
    EXPECT_EQ(*_toDate(&noZone), QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::LocalTime));
    const json::Value dateOnly = json::fromQString("2026-03-01");
    EXPECT_EQ(*_toDate(&dateOnly), QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(_toDate(nullptr), std::nullopt);
}

TEST(ConversionsTest, StringsTakeTheTextOfEachElement) {
    // Each element becomes its text, null included; a non-array value or a missing key gives an
    // empty list.
    EXPECT_EQ(_strings(obj(R"({"a":["cash",2,2.5,true,null]})"), "a"),
              (QStringList{"cash", "2", "2.5", "true", "null"}));
    EXPECT_TRUE(_strings(obj(R"({"a":"cash"})"), "a").isEmpty());
    EXPECT_TRUE(_strings(obj("{}"), "a").isEmpty());
}

TEST(RecordsTest, FacilityTypeIsExact) {
    // Matching is exact and case-sensitive: Radiology, empty text and a missing value fall back to
    // pharmacy.
    EXPECT_EQ(parseFacilityType(QString("radiology")), FacilityType::radiology);
    EXPECT_EQ(parseFacilityType(QString("lab")), FacilityType::lab);
    EXPECT_EQ(parseFacilityType(QString("clinic")), FacilityType::clinic);
    EXPECT_EQ(parseFacilityType(QString("Radiology")), FacilityType::pharmacy);
    EXPECT_EQ(parseFacilityType(QString("")), FacilityType::pharmacy);
    EXPECT_EQ(parseFacilityType(std::nullopt), FacilityType::pharmacy);
    EXPECT_EQ(wireName(FacilityType::radiology), "radiology");
}

TEST(RecordsTest, PatientLabelsAndSummary) {
    struct Case {
        const char* json;
        QString relation, label, summary;
        std::optional<qint64> age;
    };
    // relation defaults to self, which adds nothing to the summary; an unknown relation is its own
    // label. The summary joins age and gender with a middle dot, skipping an age of 34.0, which is
    // not an integer, and an unrecognised gender.
    const Case cases[] = {
        {R"({"id":1})", "self", "أنا", "", std::nullopt},
        {R"({"id":2,"age":34,"gender":"male"})", "self", "أنا", "34 سنة · ذكر", 34},
        {R"({"id":3,"age":"34"})", "self", "أنا", "34 سنة", 34},
        {R"({"id":4,"age":"34.0","gender":"x"})", "self", "أنا", "", std::nullopt},
        {R"({"id":5,"relation":"child","age":7,"gender":"female"})", "child", "ابن / ابنة",
         "ابن / ابنة · 7 سنة · أنثى", 7},
        {R"({"id":6,"relation":"cousin"})", "cousin", "cousin", "cousin", std::nullopt},
        {R"({"id":7,"relation":"spouse","gender":"female"})", "spouse", "زوج / زوجة",
         "زوج / زوجة · أنثى", std::nullopt},
    };
    for (const auto& c : cases) {
        const Patient p = Patient::fromJson(obj(c.json));
        EXPECT_EQ(p.relation, c.relation) << c.json;
        EXPECT_EQ(p.relationLabel(), c.label) << c.json;
        EXPECT_EQ(p.summary(), c.summary) << c.json;
        EXPECT_EQ(p.age, c.age) << c.json;
    }
    const Patient p = Patient::fromJson(obj(R"({"id":9,"birth_date":"1990-05-01"})"));
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(p.birthDate, "1990-05-01");
}

TEST(RecordsTest, WrongShapesFailWithARecordError) {
    // id must be an integer JSON number: a string, 5.0, null or no id all throw, for Patient and
    // Facility alike. A page needs data to be an array of objects.
    for (const char* bad : {R"({})", R"({"id":"5"})", R"({"id":5.0})", R"({"id":null})"}) {
        EXPECT_THROW(Patient::fromJson(obj(bad)), RecordError) << bad;
        EXPECT_THROW(Facility::fromJson(obj(bad)), RecordError) << bad;
    }
    const auto parsePatient = [](const json::Object& o) { return Patient::fromJson(o); };
    EXPECT_THROW(Paged<Patient>::fromJson(obj(R"({"data":{"id":1}})"), parsePatient), RecordError);
    EXPECT_THROW(Paged<Patient>::fromJson(obj(R"({"data":[1]})"), parsePatient), RecordError);
}

TEST(RecordsTest, PageKeepsItsItemsInOrder) {
    const auto page = Paged<Patient>::fromJson(
        obj(R"({"data":[{"id":3},{"id":1}],"meta":{"current_page":1,"last_page":5}})"),
        [](const json::Object& o) { return Patient::fromJson(o); });
    ASSERT_EQ(page.data.size(), 2u);
    EXPECT_EQ(page.data[0].id, 3);
    EXPECT_EQ(page.data[1].id, 1);
}

TEST(RecordsTest, FacilityReadsLeniently) {
    // Strings are read for rating and ratings_count, but delivers as text and deposit_percent as a
    // real give nullopt. A missing payment_methods stays nullopt, not an empty list.
    const Facility f = Facility::fromJson(obj(R"({"id":4,"type":"radiology","name":"مركز النور",
        "is_24h":true,"delivers":"yes","rating":"4.5","ratings_count":"12","deposit_percent":20.0,
        "lat":30.05,"payment_methods":["cash","card"]})"));
    EXPECT_EQ(f.type, FacilityType::radiology);
    EXPECT_EQ(f.name, "مركز النور");
    EXPECT_EQ(f.is24h, true);
    EXPECT_EQ(f.delivers, std::nullopt);
    EXPECT_EQ(f.rating, 4.5);
    EXPECT_EQ(f.ratingsCount, 12);
    EXPECT_EQ(f.depositPercent, std::nullopt);
    EXPECT_EQ(f.lat, 30.05);
    EXPECT_EQ(f.paymentMethods, (QStringList{"cash", "card"}));
    EXPECT_EQ(Facility::fromJson(obj(R"({"id":1})")).paymentMethods, std::nullopt);
}

}  // namespace
