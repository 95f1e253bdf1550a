/*
 * Tests the staff shell, the facility bar, hub tiles and the order and sign-in screens.
 * ShellFixture pairs a router whose three branches build empty pages with a StaffShell configured
 * with three destinations, a tick callback that records each tick number, and a new-order message.
 * OrderScreensTest overrides the API client provider inside a cells::Scope so the repositories
 * talk to a ScriptedServer, and pins Clock to a fixed 10:00 so deadline and today checks are
 * stable. The forgot-password test builds its client directly with an in-memory secure store.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "clock.h"
#include "kit/form.h"
#include "kit/messages.h"
#include "kit/views.h"
#include "provider_orders/order_list.h"
#include "provider_orders/provider_orders_screen.h"
#include "provider_orders/provider_today_screen.h"
#include "providers.h"
#include "router/router.h"
#include "shell/hub_tiles.h"
#include "shell/staff_shell.h"
#include "signin/forgot_password_screen.h"
#include "staff_session.h"
#include "support/async.h"
#include "support/scripted_server.h"

using namespace zuvo;
using namespace zuvo::ui;
using zuvo::test::processEvents;
using zuvo::test::run;
using zuvo::test::ScriptedServer;

namespace {

// Builds a membership for provider id with a name derived from the id; role defaults to owner and
// permissions to none.
Membership member(qint64 id, const char* status, const char* role = "owner",
                  QStringList permissions = {}) {
    Membership m;
    m.providerId = id;
    m.providerName = QStringLiteral("مركز %1").arg(id);
    m.providerStatus = status;
    m.role = role;
    m.permissions = permissions;
    return m;
}

// Members are destroyed in reverse order, so window, and with it the shell parented to it, goes
// before the router and ticks the shell uses.
struct ShellFixture {
    Router router;
    std::vector<int> ticks;
    StaffShell* shell;
    QWidget window;

    ShellFixture() {
        std::vector<std::pair<QString, PageBuilder>> branches;
        for (const char* p : {"/", "/orders", "/settings"}) {
            branches.emplace_back(p, [](const RouteState&) { return new QWidget; });
        }
        router.setShell(branches, [](QWidget* area) { return area; });
        router.go("/");
        StaffShell::Config config;
        config.destinations = {{"اليوم", "today", "today_filled"},
                               {"الطلبات", "receipt", "receipt_filled"},
                               {"الإعدادات", "settings", "settings_filled"}};
        // Captures this; the member order above makes the shell go before ticks.
        config.onTick = [this](int t) { ticks.push_back(t); };
        config.newOrderMessage = "وصل طلب أشعة جديد";
        auto* area = new QWidget;
        shell = new StaffShell(config, router, area, &window);
        window.resize(1000, 700);
        window.show();
    }
};

// 840 is the smallest width that uses the navigation rail, and 839 switches to the bottom bar;
// processEvents lets each resize reach the layout.
TEST(StaffShellTest, RailFromExactly840Pixels) {
    ShellFixture f;
    f.shell->resize(840, 600);
    processEvents();
    EXPECT_TRUE(f.shell->usesRail());
    EXPECT_TRUE(f.shell->findChild<QWidget*>("navigationRail")->isVisible());
    EXPECT_FALSE(f.shell->findChild<QWidget*>("bottomBar")->isVisible());
    f.shell->resize(839, 600);
    processEvents();
    EXPECT_FALSE(f.shell->usesRail());
    EXPECT_TRUE(f.shell->findChild<QWidget*>("bottomBar")->isVisible());
}

// An alert needs a rise from a known count: nullopt to 0 is silent and 0 to 2 alerts. 2 to 1 is a
// drop, and nullopt then 5 passes through an unknown count, so neither alerts.
TEST(StaffShellTest, BadgeAndNewOrderAlert) {
    ShellFixture f;
    f.shell->setBadgeCount(std::nullopt);
    EXPECT_TRUE(f.shell->badge()->isHidden()) << "hidden while loading";
    f.shell->setBadgeCount(0);
    EXPECT_TRUE(f.shell->badge()->isHidden()) << "hidden at 0";
    EXPECT_EQ(currentSnackBar(&f.window), nullptr) << "unknown to 0 is no alert";
    f.shell->setBadgeCount(2);
    EXPECT_FALSE(f.shell->badge()->isHidden());
    EXPECT_EQ(f.shell->badge()->text(), "٢");
    auto* bar = qobject_cast<QLabel*>(currentSnackBar(&f.window));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), "وصل طلب أشعة جديد");
    // The bar is deleted and events processed so the later check sees no snack bar left from this
    // alert.
    bar->deleteLater();
    processEvents();
    f.shell->setBadgeCount(1);
    f.shell->setBadgeCount(std::nullopt);
    f.shell->setBadgeCount(5);
    EXPECT_EQ(currentSnackBar(&f.window), nullptr) << "a drop or an unknown count gives no alert";
}

// Two ticks give 1 and 2, resumed jumps to 3, and the next tick gives 4; from 4, resumed gives 6,
// the next multiple of three.
TEST(StaffShellTest, ReturningToTheWindowJumpsToTheNextThirdTick) {
    ShellFixture f;
    f.shell->tick();
    f.shell->tick();
    f.shell->resumed();  // after about 50 seconds away
    f.shell->tick();
    EXPECT_EQ(f.ticks, (std::vector<int>{1, 2, 3, 4}));
    f.shell->resumed();
    EXPECT_EQ(f.ticks.back(), 6);
}

// Only active and pending facilities count. a, r and s leave one, so no menu; a, p and r leave
// two, giving two actions with the current one checked. Triggering the current one does not call
// the callback, and triggering the other passes its membership.
TEST(FacilityBarTest, MenuOnlyWithSeveralActiveOrPendingFacilities) {
    std::vector<Membership> chosen;
    FacilityBar bar([&](const Membership& m) { chosen.push_back(m); });
    bar.show();
    const Membership a = member(1, "active"), p = member(2, "pending"), r = member(3, "rejected"),
                     s = member(4, "suspended");
    bar.setSession({a, r, s}, a);
    EXPECT_FALSE(bar.menuButton()->isVisible());
    bar.setSession({a, p, r}, a);
    EXPECT_TRUE(bar.menuButton()->isVisible());
    QMenu* menu = bar.menuButton()->menu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    menu->actions()[0]->trigger();  // the current one: nothing happens
    EXPECT_TRUE(chosen.empty());
    menu->actions()[1]->trigger();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].providerId, 2);
}

TEST(HubTilesTest, EachRoleSeesItsTiles) {
    auto titles = [](const Membership& m) {
        QStringList out;
        // The predicate says whether a tile's screen exists; returning true for all lets only role
        // and permissions filter.
        for (const HubTile& t : hubTilesFor(m, [](const QString&) { return true; })) {
            out << t.title;
        }
        return out;
    };
    const QStringList receptionist = titles(member(1, "active", "receptionist"));
    EXPECT_EQ(receptionist,
              (QStringList{"وردية الخزنة", "الدعم", "تغيير كلمة المرور", "مخزون المستلزمات",
                           "عملاء الإعلانات", "المدفوعات الواردة", "الحضور والانصراف والبصمة"}));
    const QStringList owner = titles(member(1, "active", "owner"));
    // The owner list's order is fixed, checked through its first and last titles.
    EXPECT_EQ(owner.size(), 21) << "an owner passes every gate";
    EXPECT_EQ(owner.first(), "المرتبات");
    EXPECT_EQ(owner.last(), "كتالوج الأشعة");
    const QStringList cashier =
        titles(member(1, "active", "cashier", {"accounting.view", "accounting.close_day"}));
    EXPECT_TRUE(cashier.contains("الحسابات والمالية"));
    EXPECT_FALSE(cashier.contains("التعاقدات"));
    const QStringList doctor = titles(member(1, "active", "doctor", {"reports.view"}));
    EXPECT_TRUE(doctor.contains("التقارير"));
    EXPECT_TRUE(doctor.contains("كتالوج الأشعة"));
    EXPECT_FALSE(doctor.contains("المدفوعات الواردة"));
    // Tiles whose screens this build does not have stay away.
    EXPECT_TRUE(hubTilesFor(member(1, "active"), [](const QString&) { return false; }).empty());
}

// Order screens against a scripted server.
class OrderScreensTest : public ::testing::Test {
  protected:
    OrderScreensTest()
        : scope({apiClientProvider.overrideWith([this](cells::Ref& ref) {
              return std::make_shared<ApiClient>(ref.watch(tokenStorageProvider),
                                                 ApiClientOptions{server.url() + "/api"});
          })}) {
        auto client = scope.read(apiClientProvider);
        // Both repositories are built for provider 5, matching the paths the tests script.
        context = {FacilityType::radiology, std::make_shared<ProviderOrderRepository>(client, 5),
                   std::make_shared<ProviderRepository>(client, 5)};
        now = QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::LocalTime);
        // Clock reads now through this, so tests can set deadlines relative to it.
        Clock::setForTest([this] { return now; });
    }
    // The installed clock captures this fixture, so it is removed before the fixture goes away.
    ~OrderScreensTest() override { Clock::setForTest(nullptr); }

    // Formats in UTC ISO form for the JSON the server returns.
    static std::string iso(const QDateTime& t) {
        return t.toUTC().toString(Qt::ISODate).toStdString();
    }
    // extra is spliced in before the closing brace, so it must start with a comma.
    std::string orderJson(int id, const char* status, std::string extra = "") {
        return "{\"id\":" + std::to_string(id) + ",\"type\":\"radiology\",\"status\":\"" + status +
               "\",\"code\":\"RX-" + std::to_string(id) + "\"" + extra + "}";
    }
    void answerList(const char* statuses, const std::string& orders) {
        // Queues a 200 list response for provider 5's orders.
        server.respondTo("GET", "/api/provider/5/orders", {200, "{\"data\":[" + orders + "]}"});
        (void)statuses;
    }

    // Declared before scope, so the scope and its client are destroyed before the server.
    ScriptedServer server;
    cells::Scope scope;
    OrdersContext context;
    Router router;
    QDateTime now;
};

TEST_F(OrderScreensTest, FreshTabCountsOnlyOrdersStillOpenForQuoting) {
    // Orders 1 and 4 have a deadline an hour ahead, 2 passed one a minute ago, and 3 has none; the
    // fresh tab expects 3, so a missing deadline counts as open.
    const std::string past = ",\"respond_by\":\"" + iso(now.addSecs(-60)) + "\"";
    const std::string ahead = ",\"respond_by\":\"" + iso(now.addSecs(3600)) + "\"";
    answerList("pending", orderJson(1, "pending", ahead) + "," + orderJson(2, "pending", past) +
                              "," + orderJson(3, "pending") + "," + orderJson(4, "pending", ahead));
    ProviderOrdersScreen screen(scope, router, context);
    screen.show();
    // 200 ms lets the request go out and the reply reach the screen.
    processEvents(200);
    EXPECT_EQ(screen.tabs()->tabText(0), "جديدة (٣)");
    EXPECT_EQ(screen.list(OrderGroup::fresh)->tileCount(), 3) << "a past deadline is not listed";
    // The last request must ask for pending orders on the first page.
    EXPECT_NE(server.last().target.find("status=pending"), std::string::npos);
    EXPECT_NE(server.last().target.find("page=1"), std::string::npos);

    answerList("pending", "");
    screen.refresh();
    processEvents(200);
    // With an empty list, the count is dropped from the tab title.
    EXPECT_EQ(screen.tabs()->tabText(0), "جديدة");
}

TEST_F(OrderScreensTest, TodayBoardFiguresVisitsAndErrors) {
    const QDateTime nine = QDateTime(now.date(), QTime(9, 0), Qt::LocalTime);
    const QDateTime four = QDateTime(now.date(), QTime(16, 0), Qt::LocalTime);
    // Visits: 11 at 16:00 today, 12 at 09:00 tomorrow, 13 at 09:00 today; two count as today's
    // visits and all three as active.
    const std::string visits =
        orderJson(11, "accepted",
                  ",\"fulfilment\":\"home_visit\",\"scheduled_for\":\"" + iso(four) + "\"") +
        "," +
        orderJson(
            12, "accepted",
            ",\"fulfilment\":\"home_visit\",\"scheduled_for\":\"" + iso(nine.addDays(1)) + "\"") +
        "," +
        orderJson(13, "preparing",
                  ",\"fulfilment\":\"branch_visit\",\"scheduled_for\":\"" + iso(nine) + "\"");
    server.respondTo("GET", "/api/provider/5/orders", {200, "{\"data\":[" + visits + "]}"});
    struct Case {
        bool commission;
        const char* figures;
        int tiles;
        QStringList labels;
    };
    // Each case lists the visible stat labels expected for its figures and commission flag; only
    // the commission case expects a fifth label.
    const Case cases[] = {
        {false,
         R"({"data":{"orders_pending":1,"orders_in_progress":1,"orders_completed_today":1,"revenue_today":1500}})",
         4,
         {"طلب جديد", "طلب جاري", "طلب اكتمل اليوم", "إيراد اليوم"}},
        {true,
         R"({"data":{"orders_pending":3,"orders_in_progress":0,"orders_completed_today":2,"revenue_today":0,"commission_unsettled":12.5}})",
         5,
         {"طلبات جديدة", "طلبات جارية", "اكتملت اليوم", "إيراد اليوم", "عمولة المنصة المستحقة"}},
    };
    for (const auto& c : cases) {
        server.respondTo("GET", "/api/provider/5/dashboard", {200, c.figures});
        // Invalidating drops the cached dashboard, so the new screen fetches the newly scripted
        // figures.
        scope.invalidate(providerDashboardProvider);
        ProviderTodayScreen screen(scope, router, context, "مركز النور", c.commission, nullptr);
        screen.show();
        processEvents(250);
        QStringList labels;
        // Hidden labels are skipped, so only the figures the screen shows are compared.
        for (QLabel* l : screen.figures()->findChildren<QLabel*>("statLabel")) {
            if (!l->isHidden()) {
                labels << l->text();
            }
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(screen.visitsList()->tileCount(), 2) << "tomorrow's visit is not today's";
        EXPECT_EQ(screen.activeList()->tileCount(), 3);
    }
    // todaysVisits filters by date and sorts by time: 13 at 09:00 comes before 11 at 16:00.
    const auto visitsToday = ProviderTodayScreen::todaysVisits(
        {Order::fromJson(
             json::parse(QByteArray::fromStdString(
                             orderJson(11, "accepted", ",\"scheduled_for\":\"" + iso(four) + "\"")))
                 ->as_object()),
         Order::fromJson(
             json::parse(QByteArray::fromStdString(
                             orderJson(13, "accepted", ",\"scheduled_for\":\"" + iso(nine) + "\"")))
                 ->as_object())},
        now.date());
    ASSERT_EQ(visitsToday.size(), 2u);
    EXPECT_EQ(visitsToday[0].id, 13) << "earliest first";

    // A 500 with an HTML body must end in the error view with the same generic text as any non-API
    // failure.
    server.respondTo("GET", "/api/provider/5/dashboard", {500, "<html>", "text/html"});
    scope.invalidate(providerDashboardProvider);
    ProviderTodayScreen failing(scope, router, context, "مركز النور", false, nullptr);
    failing.show();
    processEvents(250);
    EXPECT_EQ(failing.figures()->currentWidget(), failing.figures()->errorView());
    EXPECT_EQ(failing.figures()->errorView()->message(), "حدثت مشكلة. حاول مرة أخرى.");
}

TEST(ForgotPasswordTest, CodeTypedInArabicDigitsIsSentInAscii) {
    ScriptedServer server;
    auto client = std::make_shared<ApiClient>(
        std::make_shared<TokenStorage>("k", std::make_shared<MemorySecureStore>()),
        ApiClientOptions{server.url() + "/api"});
    Router router;
    ForgotPasswordScreen screen(std::make_shared<AuthRepository>(client, "radiology-app"), router);
    screen.show();
    auto field = [&](const char* name) { return screen.findChild<TextField*>(name); };
    // The surrounding spaces are trimmed before sending; after the code is sent the screen moves
    // to resetting and locks the email field.
    field("emailField")->setValue(" owner@alnour.test ");
    run(screen.sendCode());
    EXPECT_EQ(screen.stage(), ForgotPasswordScreen::Stage::resetting);
    EXPECT_EQ(server.last().body, R"({"email":"owner@alnour.test"})");
    EXPECT_FALSE(field("emailField")->edit()->isEnabled());

    field("codeField")->setValue("١٢٣");
    field("newPasswordField")->setValue("short");
    // Pressing send again validates code and password first: three digits and a five-letter
    // password make no request, and both fields show errors.
    const size_t before = server.requests().size();
    run(screen.sendCode());  // resending checks the code and the password too
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_EQ(field("codeField")->error(), "الكود 6 أرقام");
    EXPECT_EQ(field("newPasswordField")->error(), "كلمة المرور يجب ألا تقل عن 8 أحرف");

    // Six digits typed in Arabic form are sent as ASCII 123456, and the password is sent twice, as
    // itself and as its confirmation.
    field("codeField")->setValue("١٢٣٤٥٦");
    field("newPasswordField")->setValue("new pass");
    run(screen.reset());
    const auto body = json::parse(QByteArray::fromStdString(server.last().body))->as_object();
    EXPECT_EQ(json::string(body, "code"), "123456");
    EXPECT_EQ(json::string(body, "password"), "new pass");
    EXPECT_EQ(json::string(body, "password_confirmation"), "new pass");
}

}  // namespace
