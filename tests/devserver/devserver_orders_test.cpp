/*
 * Exercises the development server's order endpoints over HTTP against its seeded demo data:
 * listing, paging, access rules, dashboard figures, quoting, rejecting, advancing, cancelling,
 * courier assignment, result uploads and the demo command line. Each suite starts one DevServer in
 * SetUpTestSuite and keeps it, the facility ids and the logged-in tokens in static members, while
 * each test gets a fresh Http client bound to that server's port. Helpers such as orders,
 * findOrder, show and act wrap the HTTP calls for the nour facility with the owner token, and
 * command runs the server binary against the same database file. OrdersClock and DemoStore reuse
 * the fixture with their own servers, so clock moves and restarts stay inside those suites.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <ctime>
#include <functional>
#include <optional>
#include <set>

#include "db.h"
#include "http_client.h"
#include "support/devserver_fixture.h"

namespace json = boost::json;

namespace {

using Pred = std::function<bool(const json::object&)>;

// Treats JSON null as zero so null money fields compare as 0; any other value goes through
// to_number, which throws if it is not a number.
double num(const json::value& v) {
    return v.is_null() ? 0.0 : v.to_number<double>();
}

// Reads a string field; a field holding null or any other non-string gives an empty string, while
// a missing key makes at throw.
std::string text(const json::object& o, const char* key) {
    const auto& v = o.at(key);
    return v.is_string() ? std::string(v.as_string()) : std::string();
}

// Parses only the exact form year-month-dayThh:mm:ssZ and reads it as UTC through timegm; a
// non-string or any other shape yields 0, which is earlier than every real time.
std::time_t parseIso(const json::value& v) {
    std::tm tm{};
    if (!v.is_string() ||
        strptime(std::string(v.as_string()).c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm) == nullptr) {
        return 0;
    }
    return timegm(&tm);
}

// Compares calendar days in the machine's local zone, not UTC; null is never today, and an
// unparsable string becomes time 0.
bool isToday(const json::value& v) {
    if (v.is_null()) {
        return false;
    }
    const std::time_t t = parseIso(v);
    const std::time_t now = std::time(nullptr);
    std::tm a{};
    std::tm b{};
    localtime_r(&t, &a);
    localtime_r(&now, &b);
    return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

// Formats today's local date as year-month-day; the 16-byte buffer holds the ten characters plus
// the terminator.
std::string localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// Builds a predicate for findOrder that matches on the nested patient object's name; an order
// whose patient is not an object never matches.
Pred patientIs(const std::string& name) {
    return [name](const json::object& o) {
        return o.at("patient").is_object() && text(o.at("patient").as_object(), "name") == name;
    };
}

// Outcome of one command run; exitCode stays -1 when the process did not finish within the wait or
// did not exit normally.
struct CommandResult {
    int exitCode = -1;
    std::string out;
};

// One server per suite; each test works on its own demo orders so the order of tests does not
// matter.
class OrdersApi : public ::testing::Test {
  protected:
    // Starts the normal server for this suite; the derived suites hide this with their own
    // startup.
    static void SetUpTestSuite() { startServer(false); }
    // Inherited by OrdersClock and DemoStore too, so each suite's server is deleted when that
    // suite ends.
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    // Shared by every suite: creates the server, logs in three users and learns both facility ids.
    // The doctor belongs to both facilities, so each membership from /me is sorted by provider
    // name: the one matching the fixed name sets nour and any other sets hayah.
    static void startServer(bool faults) {
        server = new DevServer;
        // startWithFaults is used only by OrdersClock, whose test moves the server clock.
        ASSERT_TRUE(faults ? server->startWithFaults() : server->start());
        Http http(server->port());
        owner = http.login("owner@alnour.test", "owner-1234");
        reception = http.login("reception@alnour.test", "reception-1234");
        doctor = http.login("doctor@alnour.test", "doctor-1234");
        ASSERT_FALSE(owner.empty());
        const Answer me = http.get("/me", doctor);
        for (const auto& m : me.object().at("data").at("memberships").as_array()) {
            const auto& o = m.as_object();
            (text(o, "provider_name") == "مركز النور للأشعة" ? nour : hayah) =
                o.at("provider_id").as_int64();
        }
        // Both ids being positive shows that at least one membership matched the name and at least
        // one did not.
        ASSERT_GT(nour, 0);
        ASSERT_GT(hayah, 0);
    }

    // Runs before every test: a new Http client per test, so no client state carries between
    // tests, while the server and tokens stay shared.
    void SetUp() override {
        ASSERT_NE(server, nullptr);
        http.emplace(server->port());
    }

    // Path prefix for one facility's provider endpoints; for example 7 gives /provider/7.
    static std::string base(std::int64_t facility) {
        return "/provider/" + std::to_string(facility);
    }

    // Lists page 1 of a facility's orders filtered by a comma-separated status list; facility 0
    // means nour and the token defaults to the owner. An empty statuses string sends status= with
    // no value, which the tests treat as every status. A non-200 answer records a failure and
    // returns an empty array.
    json::array orders(const std::string& statuses, std::int64_t facility = 0,
                       const std::string& token = owner) {
        auto a = http->get(
            base(facility ? facility : nour) + "/orders?status=" + statuses + "&page=1", token);
        EXPECT_EQ(a.status, 200) << a.raw;
        return a.status == 200 ? a.object().at("data").as_array() : json::array{};
    }

    // Returns the first order in the listed statuses that the predicate accepts, searching only
    // page 1; with no match it records a failure and returns an empty object.
    json::object findOrder(const std::string& statuses, const Pred& pred) {
        for (const auto& o : orders(statuses)) {
            if (pred(o.as_object())) {
                return o.as_object();
            }
        }
        ADD_FAILURE() << "no order among " << statuses;
        return {};
    }

    // Fetches one nour order as the owner; any non-200 answer gives an empty object.
    json::object show(std::int64_t id) {
        auto a = http->get(base(nour) + "/orders/" + std::to_string(id), owner);
        EXPECT_EQ(a.status, 200) << a.raw;
        return a.status == 200 ? a.object().at("data").as_object() : json::object{};
    }

    // Posts an action such as quote, reject, advance, cancel or assign to a nour order as the
    // owner and returns the whole answer, since tests check both success and 422 replies.
    Answer act(std::int64_t id, const std::string& action, const json::object& body = {}) {
        return http->post(base(nour) + "/orders/" + std::to_string(id) + "/" + action, body, owner);
    }

    // Fetches nour's dashboard figures as the owner, or an empty object on failure.
    json::object dashboard() {
        auto a = http->get(base(nour) + "/dashboard", owner);
        EXPECT_EQ(a.status, 200) << a.raw;
        return a.status == 200 ? a.object().at("data").as_object() : json::object{};
    }

    // Runs the server binary with --db pointing at the running server's database file plus the
    // given options, so the command changes the same store the HTTP calls read. It waits up to 30
    // seconds, and standard output is read whether or not the process finished.
    static CommandResult command(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(ZUVO_DEVSERVER_BIN),
                QStringList{QStringLiteral("--db"), server->dbPath()} + args);
        CommandResult r;
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit) {
            r.exitCode = p.exitCode();
        }
        r.out = p.readAllStandardOutput().toStdString();
        return r;
    }

    // Static state for a suite: the server, the two facility ids found in startServer and the
    // three session tokens. Derived suites share these same members, which is why each suite
    // builds its own server in its own setup.
    static DevServer* server;
    static std::int64_t nour;
    static std::int64_t hayah;
    static std::string owner;
    static std::string reception;
    static std::string doctor;
    // Optional so SetUp and DemoStore can rebuild the client on the server's port with emplace.
    std::optional<Http> http;
};

// Zero and empty mark the shared members as unset until startServer runs.
DevServer* OrdersApi::server = nullptr;
std::int64_t OrdersApi::nour = 0;
std::int64_t OrdersApi::hayah = 0;
std::string OrdersApi::owner;
std::string OrdersApi::reception;
std::string OrdersApi::doctor;

// Every status falls in exactly one group and each group is queried on its own, so the group sizes
// must add up to the unfiltered count.
TEST_F(OrdersApi, ListFiltersByStatusNewestFirst) {
    const std::vector<std::set<std::string>> groups = {
        {"pending"},
        {"quoted"},
        {"accepted", "preparing", "dispatched"},
        {"completed", "rejected", "expired", "cancelled"},
    };
    std::size_t sum = 0;
    for (const auto& group : groups) {
        std::string query;
        // std::set iterates in sorted order, so the three-status group builds the query
        // accepted,dispatched,preparing.
        for (const auto& s : group) {
            query += (query.empty() ? "" : ",") + s;
        }
        SCOPED_TRACE(query);
        auto list = orders(query);
        EXPECT_FALSE(list.empty());
        sum += list.size();
        // Starts at the largest time so the first order always passes; each later created_at must
        // be no newer than the one before.
        std::time_t previous = std::numeric_limits<std::time_t>::max();
        for (const auto& o : list) {
            EXPECT_TRUE(group.contains(text(o.as_object(), "status")));
            EXPECT_EQ(o.at("type"), "radiology");
            const std::time_t created = parseIso(o.at("created_at"));
            EXPECT_LE(created, previous);
            previous = created;
        }
    }
    // No filter means every status; another centre's orders never show.
    EXPECT_EQ(orders("").size(), sum);
    for (const auto& o : orders("")) {
        EXPECT_EQ(o.at("provider").at("id").as_int64(), nour);
    }
}

// Checks that paging with per_page 4 returns the same ids in the same order as the unpaged list.
TEST_F(OrdersApi, PagesSplitTheListWithoutGapsOrRepeats) {
    auto whole = http->get(base(nour) + "/orders", owner);
    ASSERT_EQ(whole.status, 200);
    const auto& all = whole.object().at("data").as_array();
    EXPECT_EQ(whole.object().at("meta").at("current_page"), 1);
    EXPECT_EQ(whole.object().at("meta").at("last_page"), 1);

    const std::int64_t perPage = 4;
    // Ceiling division: for 10 orders, (10 + 3) / 4 gives 3 pages.
    const std::int64_t lastPage = (static_cast<std::int64_t>(all.size()) + perPage - 1) / perPage;
    json::array joined;
    // Asks for one page past the last; it must still answer 200 with the right meta and add no
    // rows, which the size check below proves.
    for (std::int64_t page = 1; page <= lastPage + 1; ++page) {
        auto a = http->get(base(nour) + "/orders?page=" + std::to_string(page) +
                               "&per_page=" + std::to_string(perPage),
                           owner);
        ASSERT_EQ(a.status, 200) << a.raw;
        EXPECT_EQ(a.object().at("meta").at("current_page"), page);
        EXPECT_EQ(a.object().at("meta").at("last_page"), lastPage);
        for (const auto& o : a.object().at("data").as_array()) {
            joined.push_back(o.at("id"));
        }
    }
    ASSERT_EQ(joined.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(joined[i], all[i].at("id"));
    }
    // Page numbers that are zero, negative, non-numeric or fractional must each be refused with
    // 422.
    for (const char* bad : {"0", "-1", "x", "1.5"}) {
        EXPECT_EQ(http->get(base(nour) + "/orders?page=" + bad, owner).status, 422) << bad;
    }
}

TEST_F(OrdersApi, ShowCarriesTheWholeOrder) {
    const auto listed = findOrder("completed", patientIs("إبراهيم الشافعي"));
    const auto o = show(listed.at("id").as_int64());
    // The single-order view must equal the list entry field for field, so list and show build the
    // same representation.
    EXPECT_EQ(o, listed);
    EXPECT_EQ(o.at("source"), "app");
    EXPECT_EQ(o.at("patient").at("relation"), "self");
    EXPECT_TRUE(o.at("patient").at("age").is_int64());
    EXPECT_EQ(o.at("contract").at("status"), "accepted");
    EXPECT_GT(num(o.at("company_share")), 0);
    EXPECT_DOUBLE_EQ(num(o.at("patient_pays")), num(o.at("total")));
    ASSERT_EQ(o.at("attachments").as_array().size(), 1u);
    EXPECT_EQ(o.at("attachments").at(0).at("kind"), "insurance");
    ASSERT_EQ(o.at("results").as_array().size(), 1u);
    for (const auto& f : o.at("results").at(0).at("files").as_array()) {
        EXPECT_EQ(f.at("kind"), "result");
        // Any member opens the order's files.
        auto file = http->get("/attachments/" + std::to_string(f.at("id").as_int64()), reception);
        EXPECT_EQ(file.status, 200);
        // The served content type must match the mime recorded on the file entry.
        EXPECT_EQ(file.contentType, text(f.as_object(), "mime"));
    }
}

TEST_F(OrdersApi, OnlyActiveMembersReachAFacilitysOrders) {
    // The doctor lists hayah and the owner lists nour; entry 0 of each is the newest order, since
    // lists come newest first.
    const std::int64_t hayahOrder = orders("", hayah, doctor).at(0).at("id").as_int64();
    const std::int64_t nourOrder = orders("").at(0).at("id").as_int64();
    const auto hayahPath = base(hayah) + "/orders/" + std::to_string(hayahOrder);
    struct Case {
        const char* name;
        std::string method;
        std::string path;
        std::string token;
        int status;
    };
    // Each case names its expected status: 403 for a facility the caller cannot reach, including
    // an unknown facility id, 404 for an order absent from the named facility or written with a
    // leading zero, and 401 without a token.
    const Case cases[] = {
        {"list of another centre", "GET", base(hayah) + "/orders", reception, 403},
        {"order of another centre", "GET", hayahPath, reception, 403},
        {"dashboard of another centre", "GET", base(hayah) + "/dashboard", reception, 403},
        {"couriers of another centre", "GET", base(hayah) + "/couriers", reception, 403},
        {"action on another centre", "POST", hayahPath + "/reject", reception, 403},
        {"member of both centres", "GET", hayahPath, doctor, 200},
        {"order under the wrong centre", "GET",
         base(nour) + "/orders/" + std::to_string(hayahOrder), doctor, 404},
        {"unknown order", "GET", base(nour) + "/orders/999999", owner, 404},
        {"id with a leading zero", "GET", base(nour) + "/orders/0" + std::to_string(nourOrder),
         owner, 404},
        {"no token", "GET", base(nour) + "/orders", "", 401},
        {"unknown facility", "GET", base(999999) + "/orders", owner, 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every POST carries a reason, so a refusal cannot come from a missing field.
        auto a = c.method == "GET" ? http->get(c.path, c.token)
                                   : http->post(c.path, {{"reason", "لا"}}, c.token);
        EXPECT_EQ(a.status, c.status) << a.raw;
        // Every refusal must carry a message.
        if (c.status != 200) {
            EXPECT_FALSE(a.message().empty());
        }
    }
    EXPECT_EQ(orders("", hayah, doctor).at(0).at("id").as_int64(), hayahOrder);
    EXPECT_EQ(orders("", hayah, doctor).at(0).at("status"), "pending") << "the refused reject";
}

// Recomputes each dashboard figure from the order lists, then completes one order and checks how
// the figures move.
TEST_F(OrdersApi, DashboardFiguresAgreeWithTheOrders) {
    // check derives the expected figures: completed today counts completed orders whose
    // completed_at falls on the local today, revenue adds total plus company_share for those, and
    // visits today counts active orders scheduled for today. appointments_pending must equal the
    // accepted count alone.
    auto check = [&] {
        const auto d = dashboard();
        std::int64_t completedToday = 0;
        double revenue = 0;
        for (const auto& o : orders("completed")) {
            if (isToday(o.at("completed_at"))) {
                ++completedToday;
                revenue += num(o.at("total")) + num(o.at("company_share"));
            }
        }
        std::int64_t visitsToday = 0;
        for (const auto& o : orders("accepted,preparing,dispatched")) {
            // Adding a bool counts one for each order scheduled today.
            visitsToday += isToday(o.at("scheduled_for"));
        }
        EXPECT_EQ(d.at("orders_pending").as_int64(), orders("pending").size());
        EXPECT_EQ(d.at("orders_in_progress").as_int64(),
                  orders("accepted,preparing,dispatched").size());
        EXPECT_EQ(d.at("orders_completed_today").as_int64(), completedToday);
        EXPECT_DOUBLE_EQ(num(d.at("revenue_today")), revenue);
        EXPECT_EQ(d.at("appointments_today").as_int64(), visitsToday);
        EXPECT_EQ(d.at("appointments_pending").as_int64(), orders("accepted").size());
        return d;
    };
    const auto before = check();
    EXPECT_GT(before.at("orders_completed_today").as_int64(), 0);
    EXPECT_GT(num(before.at("commission_unsettled")), 0);

    // Completing an order moves it from the work in progress to today's takings.
    const auto o = findOrder("dispatched", patientIs("يوسف محمود"));
    // The chosen order must already have a result, so a plain advance completes it without force.
    ASSERT_FALSE(o.at("results").as_array().empty());
    ASSERT_EQ(act(o.at("id").as_int64(), "advance").status, 200);
    const auto after = check();
    // Takings are total plus company_share; with a total of 500 and a share of 450, revenue rises
    // by 950 and unsettled commission by 95 at the 10 % rate below.
    const double takings = num(o.at("total")) + num(o.at("company_share"));
    EXPECT_EQ(after.at("orders_completed_today").as_int64(),
              before.at("orders_completed_today").as_int64() + 1);
    EXPECT_EQ(after.at("orders_in_progress").as_int64(),
              before.at("orders_in_progress").as_int64() - 1);
    EXPECT_DOUBLE_EQ(num(after.at("revenue_today")), num(before.at("revenue_today")) + takings);
    EXPECT_DOUBLE_EQ(num(after.at("commission_unsettled")),
                     num(before.at("commission_unsettled")) + takings * 0.10);
}

TEST_F(OrdersApi, QuoteIsCheckedThenPricedWithTheContract) {
    const auto pending = findOrder("pending", patientIs("زينب علي"));
    const std::int64_t id = pending.at("id").as_int64();
    // Builds one quote line with quantity 1; available defaults to true and is_substitute is
    // always false.
    auto line = [](const char* name, json::value price, bool available = true) {
        return json::object{{"name", name},
                            {"quantity", 1},
                            {"unit_price", price},
                            {"available", available},
                            {"is_substitute", false}};
    };
    // Two priced scans and one unavailable line at 0, so the items total is 600 + 400 = 1000 and
    // the unavailable line adds nothing.
    const json::array goodItems = {line("أشعة سينية على الصدر", 600), line("سونار على البطن", 400),
                                   line("رنين مفتوح", 0, false)};
    struct Case {
        const char* name;
        json::object body;
        const char* errorKey;
    };
    // Each invalid body must give 422 with the named key first among the errors, such as
    // items.0.unit_price for the first line's price; a pending contract needs a decision, and a
    // reject decision with the short note shown is refused on contract.note.
    const Case cases[] = {
        {"no items", {{"items", json::array{}}, {"contract", {{"decision", "accept"}}}}, "items"},
        {"nothing available",
         {{"items", json::array{line("رنين مفتوح", 0, false)}},
          {"contract", {{"decision", "accept"}}}},
         "items"},
        {"available line without price",
         {{"items", json::array{line("أشعة", nullptr)}}, {"contract", {{"decision", "accept"}}}},
         "items.0.unit_price"},
        {"negative price",
         {{"items", json::array{line("أشعة", -5)}}, {"contract", {{"decision", "accept"}}}},
         "items.0.unit_price"},
        {"blank name",
         {{"items", json::array{line("  ", 10)}}, {"contract", {{"decision", "accept"}}}},
         "items.0.name"},
        {"pending contract without decision", {{"items", goodItems}}, "contract.decision"},
        {"contract refused without reason",
         {{"items", goodItems}, {"contract", {{"decision", "reject"}, {"note", " لا "}}}},
         "contract.note"},
        {"negative fee",
         {{"items", goodItems}, {"delivery_fee", -1}, {"contract", {{"decision", "accept"}}}},
         "delivery_fee"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = act(id, "quote", c.body);
        EXPECT_EQ(a.status, 422) << a.raw;
        ASSERT_FALSE(a.errorKeys().empty());
        EXPECT_EQ(a.errorKeys().front(), c.errorKey);
    }
    // None of the refused bodies may move the order out of pending.
    EXPECT_EQ(show(id).at("status"), "pending");

    // The provider note is sent with surrounding spaces to check that it is stored trimmed.
    auto a = act(id, "quote",
                 {{"contract", {{"decision", "accept"}}},
                  {"items", goodItems},
                  {"delivery_fee", 50},
                  {"note", "  نحضر بجهاز متنقل  "}});
    ASSERT_EQ(a.status, 200) << a.raw;
    const auto& o = a.object().at("data").as_object();
    EXPECT_EQ(o.at("status"), "quoted");
    EXPECT_EQ(o.at("contract").at("status"), "accepted");
    // 1000 of scans: 10 % off (100), then half of the rest covered (450); the fee is untouched.
    EXPECT_DOUBLE_EQ(num(o.at("items_total")), 1000);
    EXPECT_DOUBLE_EQ(num(o.at("discount")), 100);
    EXPECT_DOUBLE_EQ(num(o.at("company_share")), 450);
    EXPECT_DOUBLE_EQ(num(o.at("delivery_fee")), 50);
    // Total is the patient's part plus the fee: 1000 - 100 - 450 = 450, plus 50 gives 500.
    EXPECT_DOUBLE_EQ(num(o.at("total")), 500);
    EXPECT_EQ(o.at("provider_note"), "نحضر بجهاز متنقل");
    ASSERT_EQ(o.at("items").as_array().size(), 3u);
    EXPECT_EQ(o.at("items").at(2).at("available"), false);
    // The unavailable line stays in the quote but contributes a line_total of 0.
    EXPECT_DOUBLE_EQ(num(o.at("items").at(2).at("line_total")), 0);
    // The quote must expire about a day from now, allowing two minutes either way for request
    // time.
    const auto validFor = parseIso(o.at("quote_expires_at")) - std::time(nullptr);
    EXPECT_NEAR(static_cast<double>(validFor), 24 * 3600, 120);

    // Quoting again once the order is quoted is refused with a message.
    auto again = act(id, "quote", {{"items", goodItems}});
    EXPECT_EQ(again.status, 422);
    EXPECT_FALSE(again.message().empty());
}

TEST_F(OrdersApi, BranchVisitQuoteCarriesNoFee) {
    const auto pending = findOrder("pending", patientIs("ريم خالد"));
    // With no contract in the body nothing is discounted or covered: 2 × 1200.5 = 2401, and the 99
    // fee is dropped to 0 for this branch visit.
    auto a = act(pending.at("id").as_int64(), "quote",
                 {{"items", json::array{json::object{{"name", "رنين على الفقرات القطنية"},
                                                     {"quantity", 2},
                                                     {"unit_price", 1200.5},
                                                     {"available", true},
                                                     {"is_substitute", false}}}},
                  {"delivery_fee", 99}});
    ASSERT_EQ(a.status, 200) << a.raw;
    EXPECT_DOUBLE_EQ(num(a.object().at("data").at("delivery_fee")), 0);
    EXPECT_DOUBLE_EQ(num(a.object().at("data").at("total")), 2401);
    // Omitting note leaves provider_note null rather than an empty string.
    EXPECT_TRUE(a.object().at("data").at("provider_note").is_null());
}

TEST_F(OrdersApi, PastTheDeadlineNeitherQuoteNorRejectIsTaken) {
    // Picks a pending order whose respond_by has already passed while it is still listed as
    // pending.
    const auto overdue = findOrder("pending", [](const json::object& o) {
        return parseIso(o.at("respond_by")) < std::time(nullptr);
    });
    const std::int64_t id = overdue.at("id").as_int64();
    const json::object quote = {
        {"items", json::array{json::object{{"name", "ماموجرام"}, {"unit_price", 900}}}}};
    // Both actions are tried on the same order; each must fail with 422 and a message containing
    // the fixed word searched for below.
    for (const auto& [action, body] :
         {std::pair{"quote", quote}, std::pair{"reject", json::object{{"reason", "مشغولون"}}}}) {
        SCOPED_TRACE(action);
        auto a = act(id, action, body);
        EXPECT_EQ(a.status, 422) << a.raw;
        EXPECT_NE(a.message().find("مهلة"), std::string::npos) << a.message();
    }
    // Neither refused action may change the status.
    EXPECT_EQ(show(id).at("status"), "pending");
}

TEST_F(OrdersApi, RejectKeepsTheTrimmedReasonOrNone) {
    for (const char* reason : {"  الجهاز في الصيانة اليوم  ", ""}) {
        SCOPED_TRACE(reason);
        // Each pass places a fresh order through the demo command, so this test never consumes a
        // seeded order.
        ASSERT_EQ(command({"--new-order"}).exitCode, 0);
        // The list is newest first, so entry 0 is the order just placed.
        const std::int64_t id = orders("pending").at(0).at("id").as_int64();
        // An empty reason sends no reason key at all, which must leave rejection_reason null.
        auto a = act(id, "reject", *reason ? json::object{{"reason", reason}} : json::object{});
        ASSERT_EQ(a.status, 200) << a.raw;
        const auto& o = a.object().at("data").as_object();
        EXPECT_EQ(o.at("status"), "rejected");
        if (*reason) {
            EXPECT_EQ(o.at("rejection_reason"), "الجهاز في الصيانة اليوم");
        } else {
            EXPECT_TRUE(o.at("rejection_reason").is_null());
        }
        // A second reject on a rejected order is refused.
        EXPECT_EQ(act(id, "reject", {{"reason", "مرة أخرى"}}).status, 422);
    }
}

TEST_F(OrdersApi, AdvanceWalksTheStepsAndCompletesWithoutResultOnlyWhenForced) {
    const std::int64_t id = findOrder("accepted", patientIs("مصطفى كمال")).at("id").as_int64();
    struct Step {
        json::object body;
        int status;
        const char* after;
    };
    // Run in order on one order: two plain advances move accepted to preparing to dispatched; with
    // no result, a plain advance or force false is refused, force true completes it, and a
    // completed order cannot advance even when forced. after is the status expected once each step
    // has run.
    const Step steps[] = {
        {{}, 200, "preparing"},
        {{}, 200, "dispatched"},
        {{}, 422, "dispatched"},
        {{{"force", false}}, 422, "dispatched"},
        {{{"force", true}}, 200, "completed"},
        {{{"force", true}}, 422, "completed"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.after);
        auto a = act(id, "advance", s.body);
        EXPECT_EQ(a.status, s.status) << a.raw;
        EXPECT_EQ(show(id).at("status"), s.after);
    }
    const auto done = show(id);
    EXPECT_TRUE(isToday(done.at("completed_at")));
    EXPECT_TRUE(done.at("results").as_array().empty());
    // Completing sets paid_amount to the order total.
    EXPECT_DOUBLE_EQ(num(done.at("paid_amount")), num(done.at("total")));

    // Orders in these statuses take no advance.
    for (const char* status : {"pending", "expired", "rejected"}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(act(orders(status).at(0).at("id").as_int64(), "advance").status, 422);
    }
}

TEST_F(OrdersApi, CancelRefundsWhatWasPaidAtTheCounter) {
    const auto before = findOrder("accepted", patientIs("ياسمين طارق"));
    // The chosen order must carry a counter payment, so the refund has an amount to move.
    ASSERT_GT(num(before.at("paid_amount")), 0);
    const std::int64_t id = before.at("id").as_int64();

    // A reason of only spaces counts as missing and is the sole error.
    auto missing = act(id, "cancel", {{"reason", "   "}});
    EXPECT_EQ(missing.status, 422);
    EXPECT_EQ(missing.errorKeys(), std::vector<std::string>{"reason"});

    auto a = act(id, "cancel", {{"reason", "المريض طلب التأجيل لأجل غير مسمى"}});
    ASSERT_EQ(a.status, 200) << a.raw;
    const auto& o = a.object().at("data").as_object();
    EXPECT_EQ(o.at("status"), "cancelled");
    EXPECT_EQ(o.at("cancelled_by"), "provider");
    EXPECT_EQ(o.at("rejection_reason"), "المريض طلب التأجيل لأجل غير مسمى");
    // The paid amount moves into refunded_amount: with 300 paid and 0 refunded before, the order
    // ends with 0 paid and 300 refunded.
    EXPECT_DOUBLE_EQ(num(o.at("paid_amount")), 0);
    EXPECT_DOUBLE_EQ(num(o.at("refunded_amount")),
                     num(before.at("refunded_amount")) + num(before.at("paid_amount")));

    // The provider cannot cancel orders in these three statuses.
    for (const char* status : {"pending", "completed", "cancelled"}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(
            act(orders(status).at(0).at("id").as_int64(), "cancel", {{"reason", "سبب"}}).status,
            422);
    }
}

TEST_F(OrdersApi, CourierIsOneOfTheCentresCouriersOrNone) {
    auto list = http->get(base(nour) + "/couriers", reception);
    ASSERT_EQ(list.status, 200);
    const auto& couriers = list.object().at("data").as_array();
    // The centre must list at least two couriers; only the first is assigned.
    ASSERT_GE(couriers.size(), 2u);
    const json::value courier = couriers.at(0).at("user_id");
    const json::value hayahCourier =
        http->get(base(hayah) + "/couriers", doctor).object().at("data").at(0).at("user_id");

    const std::int64_t id = findOrder("accepted", patientIs("أحمد سعيد")).at("id").as_int64();
    const std::int64_t branch = findOrder("preparing", patientIs("خالد منير")).at("id").as_int64();
    struct Case {
        const char* name;
        std::int64_t order;
        json::object body;
        int status;
        json::value courierAfter;
    };
    // Cases run in order on the same orders, so courierAfter is the state after each step: a
    // refused assignment keeps the earlier courier, an explicit null clears it, and a missing
    // user_id key is refused rather than read as null. The preparing branch visit refuses any
    // courier and keeps none.
    const Case cases[] = {
        {"a courier of the centre", id, {{"user_id", courier}}, 200, courier},
        {"someone who is not a courier", id, {{"user_id", 1}}, 422, courier},
        {"a courier of another centre", id, {{"user_id", hayahCourier}}, 422, courier},
        {"no key at all", id, {}, 422, courier},
        {"nobody", id, {{"user_id", nullptr}}, 200, nullptr},
        {"a visit at the branch", branch, {{"user_id", courier}}, 422, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = act(c.order, "assign", c.body);
        EXPECT_EQ(a.status, c.status) << a.raw;
        EXPECT_EQ(show(c.order).at("courier_id"), c.courierAfter);
    }
}

// Builds one multipart part from name, content, file name and content type; plain fields leave the
// last two empty.
httplib::MultipartFormData part(const char* name, std::string content, const char* file = "",
                                const char* type = "") {
    return {name, std::move(content), file, type};
}

TEST_F(OrdersApi, ResultUploadKeepsTheFilesOnTheOrder) {
    const auto dispatched = findOrder("dispatched", patientIs("منة الله سامي"));
    const std::int64_t id = dispatched.at("id").as_int64();
    const std::string path = base(nour) + "/orders/" + std::to_string(id) + "/results";

    // A title plus six small PDF parts, which the server must refuse on files.
    httplib::MultipartFormDataItems six = {part("title", "تقرير")};
    for (int i = 0; i < 6; ++i) {
        six.push_back(part("files[]", "x", "a.pdf", "application/pdf"));
    }
    struct Case {
        const char* name;
        httplib::MultipartFormDataItems form;
        const char* errorKey;
    };
    // Each bad form must give 422 with the listed key first; the .exe part with a generic content
    // type is refused on files.
    const Case cases[] = {
        {"no title", {part("files[]", "pdf", "r.pdf", "application/pdf")}, "title"},
        {"no file", {part("title", "تقرير سونار")}, "files"},
        {"six files", six, "files"},
        {"not a picture or PDF",
         {part("title", "تقرير"), part("files[]", "MZ", "r.exe", "application/octet-stream")},
         "files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = http->postForm(path, c.form, owner);
        EXPECT_EQ(a.status, 422) << a.raw;
        ASSERT_FALSE(a.errorKeys().empty());
        EXPECT_EQ(a.errorKeys().front(), c.errorKey);
    }

    // Contents are fixed short strings so the downloaded bytes can be compared exactly.
    const std::string pdf = "%PDF-1.4 report";
    const std::string png = "\x89PNG image";
    auto a = http->postForm(path,
                            {part("title", "  تقرير سونار على البطن والحوض  "),
                             part("files[]", pdf, "report.pdf", "application/pdf"),
                             part("files[]", png, "key-image.png", "image/png")},
                            owner);
    // A successful upload answers 201 with the whole order, holding one result with the trimmed
    // title.
    ASSERT_EQ(a.status, 201) << a.raw;
    const auto& results = a.object().at("data").at("results").as_array();
    ASSERT_EQ(results.size(), 1u);
    const auto& r = results.at(0).as_object();
    EXPECT_EQ(r.at("title"), "تقرير سونار على البطن والحوض");
    // record_date must equal the local date as localToday formats it, not the UTC one.
    EXPECT_EQ(text(r, "record_date"), localToday());
    const auto& files = r.at("files").as_array();
    ASSERT_EQ(files.size(), 2u);
    const std::string expected[] = {pdf, png};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(files[i].at("kind"), "result");
        auto file =
            http->get("/attachments/" + std::to_string(files[i].at("id").as_int64()), doctor);
        ASSERT_EQ(file.status, 200);
        EXPECT_EQ(file.raw, expected[i]);
    }
    // Result files are not the patient's request.
    EXPECT_EQ(a.object().at("data").at("attachments"), dispatched.at("attachments"));

    // With a result the order completes without force.
    EXPECT_EQ(act(id, "advance").status, 200);
    EXPECT_EQ(show(id).at("status"), "completed");

    // Uploading results to a pending order is refused.
    const std::int64_t pending = orders("pending").at(0).at("id").as_int64();
    EXPECT_EQ(
        http->postForm(base(nour) + "/orders/" + std::to_string(pending) + "/results",
                       {part("title", "تقرير"), part("files[]", pdf, "r.pdf", "application/pdf")},
                       owner)
            .status,
        422);
}

TEST_F(OrdersApi, DemoCommandsActAsThePatient) {
    const auto pendingBefore = dashboard().at("orders_pending").as_int64();
    auto placed = command({"--new-order"});
    ASSERT_EQ(placed.exitCode, 0);
    // The command prints a line containing new order and adds exactly one pending order whose
    // respond_by is still ahead.
    EXPECT_NE(placed.out.find("new order"), std::string::npos);
    const auto fresh = orders("pending").at(0).as_object();
    EXPECT_GT(parseIso(fresh.at("respond_by")), std::time(nullptr));
    EXPECT_EQ(dashboard().at("orders_pending").as_int64(), pendingBefore + 1);

    // --facility places the order at hayah instead of nour; the doctor sees it as hayah's newest
    // pending order.
    auto other = command({"--new-order", "--facility", QString::number(hayah)});
    ASSERT_EQ(other.exitCode, 0);
    EXPECT_EQ(orders("pending", hayah, doctor).at(0).at("provider").at("id"), hayah);

    const std::int64_t accepted = findOrder("quoted", patientIs("نورهان أشرف")).at("id").as_int64();
    const std::int64_t lapsed = findOrder("quoted", patientIs("سامية رشدي")).at("id").as_int64();
    struct Case {
        const char* option;
        std::int64_t order;
        int exitCode;
        const char* after;
    };
    // Cases run in order: each command succeeds only on a quoted order, so once one order is
    // accepted and the other lapsed, the crossed commands exit 1 and leave those statuses, as does
    // accepting the fresh pending order.
    const Case cases[] = {
        {"--accept-quote", accepted, 0, "accepted"},
        {"--lapse-quote", lapsed, 0, "expired"},
        {"--accept-quote", lapsed, 1, "expired"},
        {"--lapse-quote", accepted, 1, "accepted"},
        {"--accept-quote", fresh.at("id").as_int64(), 1, "pending"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.order));
        EXPECT_EQ(command({c.option, QString::number(c.order)}).exitCode, c.exitCode);
        EXPECT_EQ(show(c.order).at("status"), c.after);
    }
    // An unknown order id also exits 1.
    EXPECT_EQ(command({"--accept-quote", "999999"}).exitCode, 1);
}

// The clock of this server is moved, so it has its own.
class OrdersClock : public OrdersApi {
  protected:
    // Starts the server in the mode whose clock the test can move with advanceClock.
    static void SetUpTestSuite() { startServer(true); }
};

TEST_F(OrdersClock, OverdueOrdersAndLapsedQuotesExpire) {
    // Quoted orders are read before the move so each can be judged against its own expiry.
    const auto quotedBefore = orders("quoted");
    ASSERT_TRUE(server->advanceClock(4 * 3600));
    // Every new demo order is due within two hours; the grace after the deadline is one hour.
    EXPECT_TRUE(orders("pending").empty());
    // The dashboard count must agree with the empty list.
    EXPECT_EQ(dashboard().at("orders_pending"), 0);
    // Approximates the server's new time as local now plus the same four hours; a quote expiring
    // at or before that must be expired, any later one still quoted.
    const std::time_t later = std::time(nullptr) + 4 * 3600;
    for (const auto& o : quotedBefore) {
        const bool lapsed = parseIso(o.at("quote_expires_at")) <= later;
        EXPECT_EQ(show(o.at("id").as_int64()).at("status"), lapsed ? "expired" : "quoted");
    }
}

// A store left from an earlier day starts again with fresh demo orders, and keeps what people did.
class DemoStore : public OrdersApi {
  protected:
    // Starts its own normal server because this test stops, edits and restarts it.
    static void SetUpTestSuite() { startServer(false); }
};

TEST_F(DemoStore, RestartMakesUntouchedDemoOrdersFreshAgain) {
    // Quotes one seeded pending order first, so it counts as something a person did before the
    // restart.
    const std::int64_t quoted = findOrder("pending", patientIs("عمر فاروق")).at("id").as_int64();
    ASSERT_EQ(act(quoted, "quote",
                  {{"items", json::array{json::object{{"name", "دوبلر"}, {"unit_price", 800}}}},
                   {"delivery_fee", 200}})
                  .status,
              200);
    const auto freshBefore = orders("pending").size();

    // The server is stopped first; the Db object then writes the same file the server used.
    server->stop();
    {
        zuvo::devserver::Db db(server->dbPath().toStdString());
        db.write([&] {
            // Moves every stored time of every order back by 86400 seconds, one day, so the store
            // looks as if it was left from the day before; null times stay null under SQL
            // subtraction.
            db.run(
                "UPDATE orders SET created_at = created_at - 86400, respond_by = respond_by - "
                "86400, "
                "quote_expires_at = quote_expires_at - 86400, scheduled_for = scheduled_for - "
                "86400, "
                "quoted_at = quoted_at - 86400, completed_at = completed_at - 86400");
        });
    }
    ASSERT_TRUE(server->restart());
    // The client is rebuilt on the port the restarted server reports.
    http.emplace(server->port());

    const auto pending = orders("pending");
    // Pending orders must match the count taken before the restart.
    EXPECT_EQ(pending.size(), freshBefore);
    std::size_t dueLater = 0;
    for (const auto& o : pending) {
        dueLater += parseIso(o.at("respond_by")) > std::time(nullptr);
    }
    EXPECT_EQ(dueLater, freshBefore - 1) << "all but the one already past its deadline";
    // Completed orders must again count as today after the rewind, and the quoted order must not
    // have been turned back into pending.
    EXPECT_GT(dashboard().at("orders_completed_today").as_int64(), 0);
    EXPECT_NE(show(quoted).at("status"), "pending");
}

}  // namespace
