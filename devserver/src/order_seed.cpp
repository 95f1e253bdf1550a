/*
 * Creates and maintains the demo world of orders: couriers, patients with their relatives, and 27
 * orders across two facilities. Each order is described by a status and by times relative to now.
 * seedDemoOrders inserts couriers and their memberships, then patients (holders before relatives),
 * then every order from demoOrders with its files and results, all stamped with now. It finally
 * calls moveDemoTimes, which finds each order by demo_key and rewrites its status and timestamps
 * so the demo looks current. refreshDemoOrders repeats only that step at each start, and
 * placeDemoOrder adds one new pending order chosen by the facility's order count.
 */
#include "order_seed.h"

#include <algorithm>
#include <array>
#include <boost/json.hpp>
#include <stdexcept>
#include <vector>

#include "orders.h"
#include "seed.h"

namespace zuvo::devserver {

namespace json = boost::json;

namespace {

// Durations are in seconds, the unit of std::time, which supplies now in main.
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// key links orders and relatives to a patient inside this file only; insertPatient never receives
// it, so it is not stored.
struct DemoPatient {
    std::string_view key;
    std::string_view holder;  // the account holder's key for a relative, else empty
    std::string_view relation;
    std::string_view name;
    std::string_view gender;
    std::string_view birthDate;
    std::string_view phone;
};

// Each relative comes after its holder, because seeding resolves holder through the ids of
// patients already inserted; reordering would make that lookup fail.
constexpr std::array kPatients = {
    DemoPatient{"mahmoud", "", "self", "محمود عبد الله", "male", "1979-03-14", "01012345670"},
    DemoPatient{"fatma", "", "self", "فاطمة حسن", "female", "1990-07-02", "01123456781"},
    DemoPatient{"youssef", "fatma", "child", "يوسف محمود", "male", "2016-09-21", ""},
    DemoPatient{"ahmed", "", "self", "أحمد سعيد", "male", "1965-01-30", "01234567892"},
    DemoPatient{"zeinab", "ahmed", "parent", "زينب علي", "female", "1946-05-11", ""},
    DemoPatient{"reem", "", "self", "ريم خالد", "female", "1995-12-08", "01545678903"},
    DemoPatient{"omar", "", "self", "عمر فاروق", "male", "1983-04-17", "01056789014"},
    DemoPatient{"hoda", "", "self", "هدى إبراهيم", "female", "1972-10-25", "01167890125"},
    DemoPatient{"mostafa", "", "self", "مصطفى كمال", "male", "1958-06-03", "01278901236"},
    DemoPatient{"nourhan", "", "self", "نورهان أشرف", "female", "2001-02-14", "01089012347"},
    DemoPatient{"ibrahim", "", "self", "إبراهيم الشافعي", "male", "1969-08-19", "01190123458"},
    DemoPatient{"samia", "ibrahim", "spouse", "سامية رشدي", "female", "1974-11-02", ""},
    DemoPatient{"yasmin", "", "self", "ياسمين طارق", "female", "1987-03-29", "01201234569"},
    DemoPatient{"khaled", "", "self", "خالد منير", "male", "1976-07-07", "01512345670"},
    DemoPatient{"menna", "", "self", "منة الله سامي", "female", "1999-05-23", "01023456781"},
    DemoPatient{"sherif", "", "self", "شريف عادل", "male", "1980-12-12", "01134567892"},
    DemoPatient{"dina", "", "self", "دينا مجدي", "female", "1992-09-09", "01245678903"},
    DemoPatient{"hesham", "", "self", "هشام رضا", "male", "1961-01-19", "01556789014"},
};

// Couriers are staff without a sign-in: their password hash matches no password.
struct DemoCourier {
    // facility is a key into the facility id map passed to seedDemoOrders.
    std::string_view email;
    std::string_view name;
    std::string_view phone;
    std::string_view facility;
};

// Each email also becomes a key in the id map where an order's courier field is looked up.
constexpr std::array kCouriers = {
    DemoCourier{"courier1@alnour.test", "حسام فتحي", "01098765432", "nour"},
    DemoCourier{"courier2@alnour.test", "إسلام عادل", "01187654321", "nour"},
    DemoCourier{"courier@alhayah.test", "وليد جمال", "01276543210", "hayah"},
};

// A time relative to the moment the demo is (re)anchored.
struct When {
    // None gives no time, and Ago and Ahead shift now by seconds. At asks localTimeOn for a clock
    // time from day, hour and minute. TodayAgo shifts back but never before today's first minute.
    enum Kind { None, Ago, Ahead, At, TodayAgo } kind = None;
    std::int64_t seconds = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;

    // For TodayAgo with 2 hours: at 10:00 it gives 08:00. At 00:30 it would give 22:30 yesterday,
    // so max lifts it to 00:01. At 00:00:30 the min with now keeps it from lying in the future.
    std::optional<std::int64_t> on(std::int64_t now) const {
        switch (kind) {
            case None:
                return std::nullopt;
            case Ago:
                return now - seconds;
            case Ahead:
                return now + seconds;
            case At:
                return localTimeOn(now, day, hour, minute);
            case TodayAgo:
                // Still today, so that today's figures always have it.
                return std::max(now - seconds, std::min(now, startOfLocalDay(now) + kMinute));
        }
        return std::nullopt;
    }
};

// These helpers fill the aggregate in member order, so ago(90) is {Ago, 90} with day, hour and
// minute left at 0.
When ago(std::int64_t s) {
    return {When::Ago, s};
}
When ahead(std::int64_t s) {
    return {When::Ahead, s};
}
// minute defaults to 0, so at(1, 10) and at(1, 10, 0) name the same time.
When at(int day, int hour, int minute = 0) {
    return {When::At, 0, day, hour, minute};
}
When todayAgo(std::int64_t s) {
    return {When::TodayAgo, s};
}

// Every field defaults to None, which is written as an empty value. created is the exception in
// practice: moveDemoTimes dereferences it, so each order must set it.
struct DemoTimes {
    When created;
    When respondBy;
    When quoted;
    When quoteExpires;
    When accepted;
    When scheduled;
    When completed;
    When closed;
};

// kind is passed to attachToOrder unchanged; the name's suffix alone picks the bytes and content
// type in storeFile.
struct DemoFile {
    std::string_view kind;  // "file" or "insurance"
    std::string_view name;  // ".pdf" files are PDFs, the rest PNGs
};

// Becomes one result row on the order; each file is attached with kind "result" and that row's id.
struct DemoResult {
    std::string_view title;
    std::vector<std::string_view> files;
};

// One demo order, written with designated initializers so each entry names only what differs from
// these defaults. key is stored as demo_key and must be unique, since moveDemoTimes updates by it.
// items are the lines price() totals; requestItems are name and quantity pairs handed to the draft
// unchanged. paid is ignored for completed orders, which are paid at their total.
struct DemoOrder {
    std::string_view key;
    std::string_view facility;
    std::string_view status;
    std::string_view fulfilment;
    std::string_view patient;
    DemoTimes times;
    std::vector<OrderLineDraft> items = {};
    std::vector<std::pair<std::string, int>> requestItems = {};
    std::optional<json::object> contract = {};
    bool withAddress = false;
    double fee = 0;
    std::optional<std::string> notes = {};
    std::optional<std::string> providerNote = {};
    std::optional<std::string> reason = {};
    std::optional<std::string> cancelledBy = {};
    std::optional<json::object> prescription = {};
    std::string_view courier = {};
    double paid = 0;
    double refunded = 0;
    bool commissionSettled = false;
    std::vector<DemoFile> files = {};
    std::vector<DemoResult> results = {};
};

// Arguments map in order to the line's name, quantity, price and availability, followed by two
// false flags. scan("x", 0, 1, false) thus gives a zero-priced line marked unavailable: it makes
// the order count as priced but adds nothing to the sum.
OrderLineDraft scan(std::string name, std::optional<double> price = std::nullopt, int quantity = 1,
                    bool available = true) {
    return {std::move(name), quantity, price, available, false, false};
}

// The percentages are stored as JSON integers, which price() reads back with as_int64; only a
// status of "accepted" lets them affect the totals.
json::object contract(std::string_view name, std::string_view status, std::string_view memberNo,
                      std::string_view grade, int discount, int cover, std::string_view note = {}) {
    return {{"name", name},          {"status", status}, {"member_no", memberNo},
            {"grade", grade},        {"note", note},     {"discount_percent", discount},
            {"cover_percent", cover}};
}

// A few patient keys share a household address. Any other key, including the empty one
// placeDemoOrder passes, gets the last address.
json::object addressFor(std::string_view patient) {
    if (patient == "zeinab" || patient == "ahmed") {
        return {{"street", "شارع مكرم عبيد"},
                {"building", "14"},
                {"floor", "3"},
                {"apartment", "9"},
                {"area", "مدينة نصر"},
                {"city", "القاهرة"},
                {"landmark", "بجوار سيتي ستارز"}};
    }
    if (patient == "mostafa") {
        return {{"street", "شارع الطيران"},
                {"building", "42"},
                {"floor", "5"},
                {"apartment", "17"},
                {"area", "مدينة نصر"},
                {"city", "القاهرة"},
                {"landmark", "أمام مسجد رابعة"}};
    }
    if (patient == "youssef" || patient == "fatma") {
        return {{"street", "شارع النزهة"}, {"building", "7"},   {"floor", "2"},  {"apartment", "4"},
                {"area", "مصر الجديدة"},   {"city", "القاهرة"}, {"landmark", ""}};
    }
    return {{"street", "شارع عباس العقاد"},
            {"building", "88"},
            {"floor", "6"},
            {"apartment", "12"},
            {"area", "مدينة نصر"},
            {"city", "القاهرة"},
            {"landmark", "فوق بنك مصر"}};
}

// A pending contract, so it adds no discount or cover when priced. It is used by one seeded order
// and by arrivals with withContract.
json::object engineersContract() {
    return contract("نقابة المهندسين", "pending", "ENG-448213", "الدرجة الأولى", 10, 50,
                    "الكارنيه ساري حتى ديسمبر");
}

// Rebuilt on each call, with now used only for the prescription date. seedDemoOrders and
// moveDemoTimes both iterate this list and meet the same rows through key.
std::vector<DemoOrder> demoOrders(std::int64_t now) {
    // Accepted with 15 percent discount and 70 percent cover, so both orders that use it get a
    // discount and a company share.
    const json::object misrInsurance =
        contract("شركة مصر للتأمين", "accepted", "MI-20931", "ذهبي", 15, 70);
    // Entries are grouped by the state they show: awaiting a quote, quoted, under way, finished,
    // then the second centre's three orders.
    return {
        // New orders waiting for a quote.
        {.key = "nour-new-photo",
         .facility = "nour",
         .status = "pending",
         .fulfilment = "branch_visit",
         .patient = "mahmoud",
         .times = {.created = ago(4 * kMinute),
                   .respondBy = ahead(12 * kMinute),
                   .scheduled = at(1, 10)},
         .notes = "عندي ألم في الركبة اليمنى من شهر، والدكتور كتب الطلب في الورقة المرفقة.",
         .files = {{"file", "doctor-request.png"}}},
        {.key = "nour-new-contract",
         .facility = "nour",
         .status = "pending",
         .fulfilment = "home_visit",
         .patient = "zeinab",
         .times = {.created = ago(9 * kMinute),
                   .respondBy = ahead(41 * kMinute),
                   .scheduled = at(1, 11)},
         .items = {scan("أشعة سينية على الصدر"), scan("سونار على البطن والحوض")},
         .contract = engineersContract(),
         .withAddress = true,
         .fee = 150,
         .notes = "والدتي لا تستطيع النزول، برجاء الحضور بجهاز متنقل.",
         .files = {{"file", "doctor-request.png"},
                   {"insurance", "engineers-card-front.png"},
                   {"insurance", "engineers-card-back.png"}}},
        {.key = "nour-new-electronic",
         .facility = "nour",
         .status = "pending",
         .fulfilment = "branch_visit",
         .patient = "reem",
         .times = {.created = ago(20 * kMinute), .respondBy = ahead(110 * kMinute)},
         .items = {scan("رنين مغناطيسي على الفقرات القطنية")},
         .prescription = json::object{{"doctor", "د. شريف الجمال"},
                                      {"clinic", "عيادة العظام – مستشفى السلام"},
                                      {"code", "ERX-558120"},
                                      {"date", localDate(now)},
                                      {"notes", "ألم أسفل الظهر ممتد للساق اليسرى منذ أسبوعين."},
                                      {"items", json::array{json::object{
                                                    {"name", "رنين مغناطيسي على الفقرات القطنية"},
                                                    {"dose", ""},
                                                    {"frequency", ""},
                                                    {"duration", ""},
                                                    {"instructions", "بدون صبغة"}}}}}},
        {.key = "nour-new-typed",
         .facility = "nour",
         .status = "pending",
         .fulfilment = "home_visit",
         .patient = "omar",
         .times = {.created = ago(2 * kMinute),
                   .respondBy = ahead(28 * kMinute),
                   .scheduled = at(0, 20)},
         .requestItems = {{"دوبلر على أوردة الساقين", 1}},
         .withAddress = true,
         .fee = 200},
        {.key = "nour-new-overdue",
         .facility = "nour",
         .status = "pending",
         .fulfilment = "branch_visit",
         .patient = "hoda",
         .times = {.created = ago(45 * kMinute), .respondBy = ago(8 * kMinute)},
         .requestItems = {{"ماموجرام للثدي", 1}, {"سونار على الثدي", 1}}},

        // Quotes waiting for the patient.
        {.key = "nour-quoted-contract",
         .facility = "nour",
         .status = "quoted",
         .fulfilment = "home_visit",
         .patient = "samia",
         .times = {.created = ago(3 * kHour),
                   .quoted = ago(2 * kHour),
                   .quoteExpires = ahead(22 * kHour),
                   .scheduled = at(1, 17)},
         .items = {scan("أشعة مقطعية على الصدر بدون صبغة", 1500),
                   scan("أشعة سينية على العمود الفقري العنقي", 300)},
         .contract = misrInsurance,
         .withAddress = true,
         .fee = 150,
         .providerNote = "الزيارة تستغرق حوالي ساعة، برجاء تجهيز الأشعات السابقة.",
         .files = {{"file", "doctor-request.png"}, {"insurance", "misr-insurance-card.png"}}},
        {.key = "nour-quoted",
         .facility = "nour",
         .status = "quoted",
         .fulfilment = "branch_visit",
         .patient = "nourhan",
         .times = {.created = ago(5 * kHour),
                   .quoted = ago(270 * kMinute),
                   .quoteExpires = ahead(3 * kHour)},
         .items = {scan("قياس كثافة العظام (DEXA)", 650), scan("أشعة سينية على الحوض", 280),
                   scan("رنين مغناطيسي مفتوح", 0, 1, false)},
         .providerNote = "الرنين المفتوح غير متاح لدينا، والباقي متاح يوميًا من 9 ص حتى 9 م."},

        // Accepted and under way.
        {.key = "nour-home-today",
         .facility = "nour",
         .status = "accepted",
         .fulfilment = "home_visit",
         .patient = "mostafa",
         .times = {.created = ago(23 * kHour),
                   .quoted = ago(22 * kHour),
                   .accepted = ago(20 * kHour),
                   .scheduled = at(0, 18)},
         .items = {scan("أشعة سينية على الصدر", 250), scan("أشعة سينية على الركبتين", 220, 2)},
         .withAddress = true,
         .fee = 150,
         .courier = "courier1@alnour.test"},
        {.key = "nour-branch-tomorrow",
         .facility = "nour",
         .status = "accepted",
         .fulfilment = "branch_visit",
         .patient = "yasmin",
         .times = {.created = ago(26 * kHour),
                   .quoted = ago(25 * kHour),
                   .accepted = ago(24 * kHour),
                   .scheduled = at(1, 10, 30)},
         .items = {scan("رنين مغناطيسي على الركبة اليمنى", 2200)},
         .paid = 500},
        {.key = "nour-home-tomorrow-contract-rejected",
         .facility = "nour",
         .status = "accepted",
         .fulfilment = "home_visit",
         .patient = "ahmed",
         .times = {.created = ago(30 * kHour),
                   .quoted = ago(29 * kHour),
                   .accepted = ago(28 * kHour),
                   .scheduled = at(1, 9)},
         .items = {scan("أشعة مقطعية على الجيوب الأنفية", 1100)},
         .contract = contract("نادي الشمس", "rejected", "SH-7781", "عضو عامل", 20, 0,
                              "الكارنيه منتهي الصلاحية، برجاء تجديده."),
         .withAddress = true,
         .fee = 150,
         .files = {{"insurance", "shams-club-card.png"}}},
        {.key = "nour-preparing",
         .facility = "nour",
         .status = "preparing",
         .fulfilment = "branch_visit",
         .patient = "khaled",
         .times = {.created = ago(2 * kDay),
                   .quoted = ago(2 * kDay - kHour),
                   .accepted = ago(40 * kHour),
                   .scheduled = at(0, 11)},
         .items = {scan("أشعة مقطعية على المخ", 1200)},
         .paid = 1200},
        {.key = "nour-dispatched-result",
         .facility = "nour",
         .status = "dispatched",
         .fulfilment = "home_visit",
         .patient = "youssef",
         .times = {.created = ago(28 * kHour),
                   .quoted = ago(27 * kHour),
                   .accepted = ago(26 * kHour),
                   .scheduled = at(0, 9, 30)},
         .items = {scan("أشعة سينية على الذراع الأيسر", 220)},
         .withAddress = true,
         .fee = 150,
         .courier = "courier2@alnour.test",
         .results = {{"تقرير أشعة سينية على الذراع الأيسر", {"report.pdf", "arm-xray.png"}}}},
        {.key = "nour-dispatched",
         .facility = "nour",
         .status = "dispatched",
         .fulfilment = "branch_visit",
         .patient = "menna",
         .times = {.created = ago(27 * kHour),
                   .quoted = ago(26 * kHour),
                   .accepted = ago(25 * kHour),
                   .scheduled = at(0, 10)},
         .items = {scan("سونار على البطن والحوض", 450)}},

        // Finished.
        {.key = "nour-completed-home",
         .facility = "nour",
         .status = "completed",
         .fulfilment = "home_visit",
         .patient = "fatma",
         .times = {.created = ago(kDay + 3 * kHour),
                   .quoted = ago(kDay + 2 * kHour),
                   .accepted = ago(kDay + kHour),
                   .scheduled = at(0, 8, 30),
                   .completed = todayAgo(2 * kHour)},
         .items = {scan("أشعة سينية على الصدر", 250)},
         .withAddress = true,
         .fee = 150,
         .courier = "courier1@alnour.test",
         .results = {{"تقرير أشعة سينية على الصدر", {"chest-report.pdf"}}}},
        {.key = "nour-completed-contract",
         .facility = "nour",
         .status = "completed",
         .fulfilment = "branch_visit",
         .patient = "ibrahim",
         .times = {.created = ago(2 * kDay),
                   .quoted = ago(2 * kDay - kHour),
                   .accepted = ago(2 * kDay - 2 * kHour),
                   .completed = todayAgo(40 * kMinute)},
         .items = {scan("رنين مغناطيسي على الفقرات القطنية", 2400)},
         .contract = misrInsurance,
         .files = {{"insurance", "misr-insurance-card.png"}},
         .results = {{"تقرير رنين مغناطيسي على الفقرات القطنية",
                      {"mri-report.pdf", "mri-key-image.png"}}}},
        {.key = "nour-completed-settled",
         .facility = "nour",
         .status = "completed",
         .fulfilment = "branch_visit",
         .patient = "mahmoud",
         .times = {.created = ago(4 * kDay),
                   .quoted = ago(4 * kDay - kHour),
                   .accepted = ago(4 * kDay - 2 * kHour),
                   .completed = at(-3, 13)},
         .items = {scan("أشعة بانوراما على الأسنان", 200)},
         .commissionSettled = true,
         .results = {{"تقرير أشعة بانوراما على الأسنان", {"panorama.pdf"}}}},
        {.key = "nour-completed-without-result",
         .facility = "nour",
         .status = "completed",
         .fulfilment = "branch_visit",
         .patient = "reem",
         .times = {.created = ago(2 * kDay),
                   .quoted = ago(2 * kDay - kHour),
                   .accepted = ago(2 * kDay - 2 * kHour),
                   .completed = at(-1, 16)},
         .items = {scan("أشعة سينية على القدم اليسرى", 230)}},
        {.key = "nour-rejected",
         .facility = "nour",
         .status = "rejected",
         .fulfilment = "branch_visit",
         .patient = "omar",
         .times = {.created = ago(2 * kDay), .closed = ago(2 * kDay - 10 * kMinute)},
         .requestItems = {{"رنين مغناطيسي مفتوح على المخ", 1}},
         .reason = "جهاز الرنين المفتوح غير متوفر لدينا حاليًا، نعتذر."},
        {.key = "nour-expired-unanswered",
         .facility = "nour",
         .status = "expired",
         .fulfilment = "branch_visit",
         .patient = "hoda",
         .times = {.created = ago(3 * kDay),
                   .respondBy = ago(3 * kDay - 30 * kMinute),
                   .closed = ago(3 * kDay - 90 * kMinute)},
         .files = {{"file", "doctor-request.png"}}},
        {.key = "nour-expired-quote",
         .facility = "nour",
         .status = "expired",
         .fulfilment = "branch_visit",
         .patient = "nourhan",
         .times = {.created = ago(3 * kDay),
                   .quoted = ago(3 * kDay - kHour),
                   .quoteExpires = ago(2 * kDay - kHour),
                   .closed = ago(2 * kDay - kHour)},
         .items = {scan("سونار على الغدة الدرقية", 400)}},
        {.key = "nour-cancelled-by-centre",
         .facility = "nour",
         .status = "cancelled",
         .fulfilment = "branch_visit",
         .patient = "mostafa",
         .times = {.created = ago(5 * kDay),
                   .quoted = ago(5 * kDay - kHour),
                   .accepted = ago(5 * kDay - 2 * kHour),
                   .closed = ago(4 * kDay)},
         .items = {scan("أشعة مقطعية على البطن", 1300)},
         .reason = "تعطل جهاز الأشعة المقطعية، وتم التواصل مع المريض لتحديد موعد آخر.",
         .cancelledBy = "provider",
         .refunded = 300},
        {.key = "nour-cancelled-by-system",
         .facility = "nour",
         .status = "cancelled",
         .fulfilment = "home_visit",
         .patient = "khaled",
         .times = {.created = ago(6 * kDay), .closed = ago(6 * kDay - 2 * kHour)},
         .requestItems = {{"أشعة سينية على الصدر", 1}},
         .withAddress = true,
         .fee = 150,
         .cancelledBy = "system"},
        {.key = "nour-cancelled-by-patient",
         .facility = "nour",
         .status = "cancelled",
         .fulfilment = "branch_visit",
         .patient = "yasmin",
         .times = {.created = ago(7 * kDay),
                   .quoted = ago(7 * kDay - kHour),
                   .closed = ago(7 * kDay - 3 * kHour)},
         .items = {scan("ماموجرام للثدي", 900)},
         .cancelledBy = "patient"},

        // The second centre.
        {.key = "hayah-new",
         .facility = "hayah",
         .status = "pending",
         .fulfilment = "branch_visit",
         .patient = "sherif",
         .times = {.created = ago(5 * kMinute), .respondBy = ahead(25 * kMinute)},
         .requestItems = {{"سونار على الغدة الدرقية", 1}}},
        {.key = "hayah-accepted",
         .facility = "hayah",
         .status = "accepted",
         .fulfilment = "branch_visit",
         .patient = "dina",
         .times = {.created = ago(kDay),
                   .quoted = ago(kDay - kHour),
                   .accepted = ago(kDay - 2 * kHour),
                   .scheduled = at(1, 12)},
         .items = {scan("ماموجرام للثدي", 900)}},
        {.key = "hayah-completed",
         .facility = "hayah",
         .status = "completed",
         .fulfilment = "branch_visit",
         .patient = "hesham",
         .times = {.created = ago(3 * kDay),
                   .quoted = ago(3 * kDay - kHour),
                   .accepted = ago(3 * kDay - 2 * kHour),
                   .completed = at(-2, 14)},
         .items = {scan("أشعة سينية على الصدر", 230)},
         .results = {{"تقرير أشعة سينية على الصدر", {"chest-report.pdf"}}}},
    };
}

// Linear search over the fixed table. An unknown key throws logic_error, so a misspelt patient in
// an order stops the whole seed.
const DemoPatient& patientByKey(std::string_view key) {
    for (const auto& p : kPatients) {
        if (p.key == key) {
            return p;
        }
    }
    throw std::logic_error("unknown demo patient");
}

// Only a ".pdf" suffix gives the PDF type; every other name is labelled PNG.
std::string_view contentTypeOf(std::string_view name) {
    return name.ends_with(".pdf") ? "application/pdf" : "image/png";
}

// Writes one attachment with the bundled PDF or PNG bytes, chosen by the same suffix rule, and
// stores their size. It returns the new id from lastInsertId, read right after the insert.
// uploadedBy is empty for files the patient sent and set for result files.
std::int64_t storeFile(Db& db, std::int64_t providerId, std::optional<std::int64_t> uploadedBy,
                       std::string_view purpose, std::string_view name, std::int64_t now) {
    const std::string_view bytes = name.ends_with(".pdf") ? demoPdf() : demoPng();
    db.run(
        "INSERT INTO attachments (provider_id, uploaded_by, purpose, file_name, content_type, "
        "size, data, created_at) VALUES (?,?,?,?,?,?,?,?)",
        providerId, uploadedBy, purpose, name, contentTypeOf(name),
        static_cast<std::int64_t>(bytes.size()), Blob{bytes}, now);
    return db.lastInsertId();
}

// Returns the new row's id. An empty holder makes an account holder; otherwise the row points at
// that holder's row.
std::int64_t insertPatient(Db& db, std::optional<std::int64_t> holder, std::string_view relation,
                           std::string_view name, std::string_view gender,
                           std::string_view birthDate, std::string_view phone, std::int64_t now) {
    db.run(
        "INSERT INTO patients (holder_id, relation, name, gender, birth_date, phone, created_at) "
        "VALUES (?,?,?,?,?,?,?)",
        holder, relation, name, gender, birthDate, phone, now);
    return db.lastInsertId();
}

// The phone to call about a patient: their own, or their account holder's.
std::string contactPhone(const DemoPatient& p) {
    // A patient with their own phone, or without a holder, keeps their own; a relative with no
    // phone gets the holder's number instead.
    if (!p.phone.empty() || p.holder.empty()) {
        return std::string(p.phone);
    }
    return std::string(patientByKey(p.holder).phone);
}

// Totals of a priced order, as its quote made them.
void price(OrderDraft& d) {
    double scans = 0;
    bool priced = false;
    // priced turns true if any line has a price, even an unavailable one, while only available
    // lines add price times quantity. For lines at 650, 280 and an unavailable 0, scans ends at
    // 930.
    for (const auto& item : d.items) {
        if (item.unitPrice) {
            priced = true;
        }
        if (item.available && item.unitPrice) {
            scans += *item.unitPrice * item.quantity;
        }
    }
    // With no priced line, as for orders carrying only requestItems or unpriced scans, discount,
    // company share and total are left as they were.
    if (!priced) {
        return;
    }
    double discount = 0;
    double cover = 0;
    // A contract counts only when accepted; pending or rejected ones leave discount and cover at
    // 0. as_int64 throws if a percentage was stored as a non-integer.
    if (d.contract && d.contract->at("status").as_string() == "accepted") {
        discount = static_cast<double>(d.contract->at("discount_percent").as_int64());
        cover = static_cast<double>(d.contract->at("cover_percent").as_int64());
    }
    // quoteTotals turns the scan sum, delivery fee and percentages into the three figures copied
    // back onto the draft.
    const QuoteTotals t = quoteTotals(scans, d.deliveryFee, discount, cover);
    d.discount = t.discount;
    d.companyShare = t.companyShare;
    d.total = t.total;
}

std::int64_t courierId(const SeedIds& userIds, std::string_view email) {
    // Looked up with at(), so a courier email absent from the map fails instead of yielding an id.
    return userIds.at(email);
}

// Status and times of the untouched demo orders, relative to now.
void moveDemoTimes(Db& db, std::int64_t now) {
    // Also resets status, so changes made to a demo order through the server are undone at the
    // next refresh.
    for (const auto& o : demoOrders(now)) {
        const DemoTimes& t = o.times;
        // Every demo order sets created, which this dereferences.
        const auto created = *t.created.on(now);
        const auto completed = t.completed.on(now);
        // updated_at is set to the creation time; each time whose When is None is written as an
        // empty optional.
        db.run(
            "UPDATE orders SET status = ?, created_at = ?, respond_by = ?, quoted_at = ?, "
            "quote_expires_at = ?, accepted_at = ?, scheduled_for = ?, completed_at = ?, "
            "closed_at = ?, updated_at = ?, commission_settled_at = ? WHERE demo_key = ?",
            o.status, created, t.respondBy.on(now), t.quoted.on(now), t.quoteExpires.on(now),
            t.accepted.on(now), t.scheduled.on(now), completed, t.closed.on(now), created,
            o.commissionSettled && completed ? std::optional(*completed + kDay) : std::nullopt,
            o.key);
        // Result dates follow the completion day, or today for orders with no completion time;
        // orders without results match no rows.
        db.run(
            "UPDATE order_results SET record_date = ? "
            "WHERE order_id = (SELECT id FROM orders WHERE demo_key = ?)",
            localDate(completed.value_or(now)), o.key);
    }
}

// What the new-order command sends in turn.
struct Arrival {
    std::string_view name;
    std::string_view gender;
    std::string_view birthDate;
    std::string_view phone;
    std::string_view fulfilment;
    std::string_view scan;  // empty: only the photographed request
    bool withContract;
    std::string_view notes;
};

// placeDemoOrder picks entry count % 4 of these, where count is the facility's existing orders, so
// successive calls cycle through them.
constexpr std::array kArrivals = {
    Arrival{"سلمى عبد العزيز", "female", "1985-06-15", "01061234987", "home_visit", "", false,
            "الدكتور طالب أشعة عاجلة، برجاء الرد بسرعة."},
    Arrival{"حسن الدسوقي", "male", "1952-02-08", "01172345098", "branch_visit",
            "أشعة مقطعية على المخ", false, "دوخة متكررة من أسبوع."},
    Arrival{"مريم فتحي", "female", "1998-11-30", "01283456109", "branch_visit",
            "سونار على البطن والحوض", false, ""},
    Arrival{"طارق حمدي", "male", "1970-04-04", "01594567210", "home_visit", "أشعة سينية على الصدر",
            true, "الكارنيه مرفق، برجاء مراجعته."},
};

}  // namespace

void seedDemoOrders(Db& db, const SeedIds& facilityIds, const SeedIds& userIds, std::int64_t now) {
    // A separate map, so courier ids can be added without touching the caller's userIds.
    SeedIds ids(userIds);
    for (const auto& c : kCouriers) {
        db.run(
            "INSERT INTO users (email, name, phone, password_hash, created_at) "
            "VALUES (?,?,?,'!',?)",
            c.email, c.name, c.phone, now);
        // Read before the membership insert, which would change lastInsertId.
        ids[c.email] = db.lastInsertId();
        db.run(
            "INSERT INTO memberships (user_id, provider_id, role, created_at) "
            "VALUES (?,?,'courier',?)",
            ids[c.email], facilityIds.at(c.facility), now);
    }

    SeedIds patientIds;
    for (const auto& p : kPatients) {
        std::optional<std::int64_t> holder;
        if (!p.holder.empty()) {
            // The holder must already be in patientIds, which the order of kPatients ensures.
            holder = patientIds.at(p.holder);
        }
        patientIds[p.key] =
            insertPatient(db, holder, p.relation, p.name, p.gender, p.birthDate, p.phone, now);
    }

    for (const auto& o : demoOrders(now)) {
        const std::int64_t providerId = facilityIds.at(o.facility);
        const DemoPatient& patient = patientByKey(o.patient);
        OrderDraft d;
        d.providerId = providerId;
        d.status = o.status;
        d.fulfilment = o.fulfilment;
        d.patientId = patientIds.at(o.patient);
        d.contactPhone = contactPhone(patient);
        if (o.withAddress) {
            d.address = addressFor(o.patient);
        }
        d.contract = o.contract;
        d.prescription = o.prescription;
        d.notes = o.notes;
        d.providerNote = o.providerNote;
        d.rejectionReason = o.reason;
        d.cancelledBy = o.cancelledBy;
        if (!o.courier.empty()) {
            d.courierId = courierId(ids, o.courier);
        }
        d.deliveryFee = o.fee;
        d.items = o.items;
        d.requestItems = o.requestItems;
        // Fills discount, company share and total only when some line is priced.
        price(d);
        // Completed orders are taken as fully paid at their total, or 0 when no total was set;
        // other orders keep their fixed paid amount, which defaults to 0.
        d.paidAmount = o.status == "completed" ? d.total.value_or(0) : o.paid;
        d.refundedAmount = o.refunded;
        if (o.status == "completed") {
            // The commission applies kCommissionRate to what the patient pays plus the company's
            // share, rounded with roundMoney.
            d.commission = roundMoney((d.total.value_or(0) + d.companyShare) * kCommissionRate);
        }
        d.createdAt = now;  // the times follow in refreshDemoOrders
        d.demoKey = std::string(o.key);
        // insertOrder returns the new order id, used below for attachments and results.
        const std::int64_t orderId = insertOrder(db, d);

        for (const auto& f : o.files) {
            attachToOrder(db, orderId,
                          storeFile(db, providerId, std::nullopt, "order", f.name, now), f.kind);
        }
        for (const auto& r : o.results) {
            // Every result, and each of its files, is credited to the same technician user from
            // userIds, whichever facility owns the order.
            const std::int64_t resultId =
                insertOrderResult(db, orderId, r.title, userIds.at("tech@alnour.test"), now);
            for (auto name : r.files) {
                attachToOrder(
                    db, orderId,
                    storeFile(db, providerId, userIds.at("tech@alnour.test"), "result", name, now),
                    "result", resultId);
            }
        }
    }
    // Run last, after all rows exist, to replace the now stamps with each order's relative times
    // and status.
    moveDemoTimes(db, now);
}

void refreshDemoOrders(Db& db, std::int64_t now) {
    // Runs moveDemoTimes inside db.write; main calls it at every start.
    db.write([&] { moveDemoTimes(db, now); });
}

PlacedOrder placeDemoOrder(Db& db, std::optional<std::int64_t> providerId, std::int64_t now) {
    return db.write([&] {
        // With an id, any provider type is accepted and its type is copied to the order. Without
        // one, the active radiology provider with the lowest id is used.
        auto f = providerId ? db.query("SELECT id, type FROM providers WHERE id = ?", *providerId)
                            : db.query(
                                  "SELECT id, type FROM providers WHERE type = 'radiology' AND "
                                  "status = 'active' ORDER BY id LIMIT 1");
        if (!f.step()) {
            // The message names the requested id when one was given.
            throw OrderRuleError(providerId ? "no facility " + std::to_string(*providerId)
                                            : std::string("no active radiology centre"));
        }
        OrderDraft d;
        d.providerId = f.integer(0);
        d.type = f.text(1);
        // Counts all of the provider's orders, seeded ones included. With 24 orders the index is
        // 24 % 4 = 0, and the next call, seeing 25, takes index 1.
        auto count = db.query("SELECT COUNT(*) FROM orders WHERE provider_id = ?", d.providerId);
        count.step();
        const auto& t = kArrivals[static_cast<std::size_t>(count.integer(0)) % kArrivals.size()];

        // Each call inserts a fresh patient row, so repeated calls add patients with the same
        // details again.
        d.patientId =
            insertPatient(db, std::nullopt, "self", t.name, t.gender, t.birthDate, t.phone, now);
        d.contactPhone = std::string(t.phone);
        d.fulfilment = t.fulfilment;
        d.createdAt = now;
        // respondBy is set on every path, which the dereference in the return relies on.
        d.respondBy = now + kResponseSeconds;
        d.scheduledFor = localTimeOn(now, 1, 12, 0);
        // Only a fulfilment that goesToPatient accepts gets the default address and a 150 delivery
        // fee.
        if (goesToPatient(t.fulfilment)) {
            d.address = addressFor("");
            d.deliveryFee = 150;
        }
        // An arrival with an empty scan sends only the photographed request; the others get one
        // unpriced line for the centre to price.
        if (!t.scan.empty()) {
            d.items = {scan(std::string(t.scan))};
        }
        if (t.withContract) {
            d.contract = engineersContract();
        }
        if (!t.notes.empty()) {
            d.notes = std::string(t.notes);
        }
        const std::int64_t id = insertOrder(db, d);
        // Every new order carries the request image; contract arrivals also add the card front
        // with kind "insurance".
        attachToOrder(db, id,
                      storeFile(db, d.providerId, std::nullopt, "order", "doctor-request.png", now),
                      "file");
        if (t.withContract) {
            attachToOrder(
                db, id,
                storeFile(db, d.providerId, std::nullopt, "order", "engineers-card-front.png", now),
                "insurance");
        }
        // orderCode derives the code from the new id; these are the values the new-order command
        // prints.
        return PlacedOrder{id, orderCode(id), d.providerId, *d.respondBy};
    });
}

}  // namespace zuvo::devserver
