/*
 * Tests the governorate, city and district lists: a built-in table answers by default, and refresh
 * fetches a served table that, once accepted, replaces governorates and cities. The served table
 * is process-wide state, so the fixture clears it around each test, and each refresh is run to
 * completion with a timeout.
 */
#include <gtest/gtest.h>

#include "egypt_locations.h"
#include "support/async.h"
#include "support/devserver_fixture.h"
#include "support/scripted_server.h"

using namespace zuvo;
using zuvo::test::RecordedRequest;
using zuvo::test::run;
using zuvo::test::ScriptedServer;

namespace {

class LocationsTest : public ::testing::Test {
  protected:
    // Clearing on both sides keeps a table served in one test from leaking into later tests.
    void SetUp() override { EgyptLocations::forgetServedTable(); }
    void TearDown() override { EgyptLocations::forgetServedTable(); }
    void refreshFrom(const QString& base) {
        run(EgyptLocations::refresh(base, std::chrono::milliseconds(2000)));
    }
};

TEST_F(LocationsTest, BuiltInTableCoversEgypt) {
    const QStringList governorates = EgyptLocations::governorates();
    // The built-in table has 27 governorates, Cairo then Giza first. A missing or unknown
    // governorate, or a missing city, gives an empty list, while the city in the second districts
    // call gets a generic two-entry list.
    EXPECT_EQ(governorates.size(), 27);
    EXPECT_EQ(governorates.mid(0, 2), (QStringList{"القاهرة", "الجيزة"}));
    EXPECT_TRUE(governorates.contains("جنوب سيناء"));
    EXPECT_EQ(EgyptLocations::cities(QString("القاهرة")).first(), "مدينة نصر");
    EXPECT_EQ(EgyptLocations::districts(QString("القاهرة"), QString("مصر الجديدة")),
              (QStringList{"هليوبوليس", "الكوربة", "ألماظة", "روكسي", "سانت فاطمة"}));
    EXPECT_EQ(EgyptLocations::districts(QString("الجيزة"), QString("قرية جديدة")),
              (QStringList{"وسط المدينة", "أخرى"}));
    EXPECT_TRUE(EgyptLocations::cities(std::nullopt).isEmpty());
    EXPECT_TRUE(EgyptLocations::cities(QString("أتلانتس")).isEmpty());
    EXPECT_TRUE(EgyptLocations::districts(QString("القاهرة"), std::nullopt).isEmpty());
}

TEST_F(LocationsTest, ServedTableReplacesGovernoratesAndCitiesButNotDistricts) {
    ScriptedServer scripted;
    // A value that is not a list, and a governorate with an empty list, are dropped, so only Cairo
    // survives; districts still come from the built-in table, which has six for that city.
    scripted.respond({200, R"({"data":{"القاهرة":["مدينة نصر","العاصمة الإدارية"],"الجيزة":[],
                                "بلد":"نص"}})"});
    refreshFrom(scripted.url() + "/api");
    ASSERT_TRUE(EgyptLocations::hasServedTable());
    EXPECT_EQ(EgyptLocations::governorates(), QStringList{"القاهرة"});
    EXPECT_EQ(EgyptLocations::cities(QString("القاهرة")),
              (QStringList{"مدينة نصر", "العاصمة الإدارية"}));
    EXPECT_TRUE(EgyptLocations::cities(QString("الجيزة")).isEmpty())
        << "a governorate the served table lacks has no cities";
    EXPECT_EQ(EgyptLocations::districts(QString("القاهرة"), QString("مدينة نصر")).size(), 6);

    // The fetch goes to regions under the given base, with a JSON accept header, no authorization
    // and accept-language *.
    const RecordedRequest r = scripted.last();
    EXPECT_EQ(r.path, "/api/regions");
    EXPECT_EQ(r.header("accept"), "application/json");
    EXPECT_FALSE(r.hasHeader("authorization"));
    EXPECT_EQ(r.header("accept-language"), "*") << "no language preference";
}

TEST_F(LocationsTest, UselessAnswersKeepWhatTheCatalogueHad) {
    ScriptedServer scripted;
    // Each answer fails in its own way: an empty object, data as a list, a bare array, a 500
    // status, an HTML body, and a reply slower than the 300 ms timeout. None may install a served
    // table, and an unreachable port also leaves the 27 built-in names.
    const zuvo::test::ScriptedResponse answers[] = {
        {200, R"({"data":{}})"},
        {200, R"({"data":["القاهرة"]})"},
        {200, R"([1,2])"},
        {500, R"({"data":{"القاهرة":["x"]}})"},
        {200, "<html>", "text/html"},
        {200, R"({"data":{"القاهرة":["x"]}})", "application/json", 3000},  // too slow
    };
    for (const auto& answer : answers) {
        scripted.respond(answer);
        run(EgyptLocations::refresh(scripted.url() + "/api", std::chrono::milliseconds(300)));
        EXPECT_FALSE(EgyptLocations::hasServedTable()) << answer.body;
    }
    run(EgyptLocations::refresh(
        QStringLiteral("http://127.0.0.1:%1/api").arg(ScriptedServer::closedPort()),
        std::chrono::milliseconds(300)));
    EXPECT_EQ(EgyptLocations::governorates().size(), 27);
}

TEST_F(LocationsTest, DevserverServesTheSameNames) {
    DevServer server;
    ASSERT_TRUE(server.start());
    const QStringList builtIn = EgyptLocations::governorates();
    refreshFrom(server.baseUrl());
    ASSERT_TRUE(EgyptLocations::hasServedTable());
    // The devserver must list the same governorates in the same order as the built-in table.
    EXPECT_EQ(EgyptLocations::governorates(), builtIn);
    EXPECT_TRUE(EgyptLocations::cities(QString("الجيزة")).contains("6 أكتوبر"));
}

TEST(LocationValueTest, DistrictGoesBeforeTheAddress) {
    const LocationValue nasr{QString("القاهرة"), QString("مدينة نصر"), QString("الحي السابع")};
    const LocationValue other{QString("القاهرة"), QString("مدينة نصر"), QString("أخرى")};
    const LocationValue none{QString("القاهرة"), QString("مدينة نصر"), std::nullopt};
    // withDistrict trims the address and puts the district first with an Arabic comma; a blank
    // address leaves the district alone. The catch-all district and a missing one return the
    // address untouched, spaces included.
    EXPECT_EQ(nasr.withDistrict("  12 شارع مكرم عبيد "), "الحي السابع، 12 شارع مكرم عبيد");
    EXPECT_EQ(nasr.withDistrict("   "), "الحي السابع");
    EXPECT_EQ(other.withDistrict(" 5 شارع النصر "), " 5 شارع النصر ");
    EXPECT_EQ(none.withDistrict("عنوان"), "عنوان");
}

}  // namespace
