/*
 * Runs the whole module, as startModule builds it, against a development server shared by the
 * suite. It covers the path from splash to sign-in, where each demo account lands given its
 * facility's state, and opening a deep link after sign-in. It also covers keeping the token in a
 * fake secure store across restarts, rejecting a stored token of another facility type, and a
 * receptionist signing in and out on screen. restart() tears the running module down and starts a
 * fresh one, optionally with a plug-in registry, so each case begins with nothing remembered.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <QApplication>
#include <QTest>
#include "app.h"
#include "kit/form.h"
#include "kit/views.h"
#include "module.h"
#include "provider_orders/provider_today_screen.h"
#include "providers.h"
#include "router/router.h"
#include "routes.h"
#include "shell/provider_settings_screen.h"
#include "signin/staff_login_screen.h"
#include "support/async.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugins.h"
#include "zuvo/runtime/plugins.h"

using namespace zuvo;
using zuvo::test::processEvents;
using zuvo::test::run;

namespace {

class ModuleTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        devserver_ = new DevServer;
        // This suite's server is started without fault injection.
        ASSERT_TRUE(devserver_->start());
        qputenv("ZUVO_API_BASE_URL", devserver_->baseUrl().toUtf8());
    }
    static void TearDownTestSuite() {
        delete devserver_;
        qunsetenv("ZUVO_API_BASE_URL");
    }

    void SetUp() override { restart(); }
    // The old module is destroyed and events are pumped before the new one starts, so its deferred
    // deletions finish first. A null registry starts the module without injected plug-ins.
    void restart(zuvo::runtime::PluginRegistry* plugins = nullptr) {
        view.reset();
        processEvents();
        view.reset(startModule({}, QStringLiteral(ZUVO_SOURCE_ASSETS_DIR), plugins));
        ASSERT_NE(view, nullptr);
        // The test treats the widget startModule returns as the ZuvoRadiologyApp, to reach its
        // scope.
        app = static_cast<ZuvoRadiologyApp*>(view.get());
    }

    ui::Router& router() { return *app->scope().read(routerProvider); }
    std::shared_ptr<StaffSessionNotifier> session() {
        return cells::controllerOf(app->scope(), sessionProvider);
    }
    // Waits until the router rests somewhere other than the splash page.
    QString settledLocation() {
        QElapsedTimer t;
        t.start();
        while (router().location() == "/splash" && t.elapsed() < 10000) {
            processEvents(5);
        }
        return router().location();
    }

    std::unique_ptr<QWidget> view;
    ZuvoRadiologyApp* app = nullptr;
    static inline DevServer* devserver_ = nullptr;
};

TEST_F(ModuleTest, StartsOnTheSplashAndLandsOnSignIn) {
    EXPECT_EQ(router().location(), "/splash");
    EXPECT_EQ(view->windowTitle(), "زوفو أشعة");
    EXPECT_EQ(view->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(settledLocation(), "/login");
}

TEST_F(ModuleTest, EachDemoAccountIsSentWhereItsFacilityAllows) {
    struct Case {
        const char* email;
        const char* password;
        const char* location;
    };
    // Each demo account paired with the location the router should settle on after sign-in.
    const Case cases[] = {
        {"owner@alnour.test", "owner-1234", "/"},
        {"pending@alamal.test", "pending-1234", "/"},
        {"doctor@alnour.test", "doctor-1234", "/select"},
        {"invited@alnour.test", "invited-1234", "/select"},
        {"suspended@alsalam.test", "suspended-1234", "/blocked"},
        {"rejected@alrahma.test", "rejected-1234", "/blocked"},
        {"incomplete@alhuda.test", "incomplete-1234", "/complete-profile"},
    };
    for (const auto& c : cases) {
        restart();  // a fresh run each time: nothing remembered from the account before
        ASSERT_EQ(settledLocation(), "/login");
        run(session()->login(c.email, c.password));
        processEvents();
        EXPECT_EQ(router().location(), c.location) << c.email;
        // Asking for /orders is allowed only for accounts that land on "/". The others are held at
        // their gate page.
        router().go("/orders");  // held where the facility's state says
        EXPECT_EQ(router().location(), QString(c.location) == "/" ? "/orders" : c.location)
            << c.email;
        run(session()->logout());
        EXPECT_EQ(router().location(), "/login") << c.email;
    }
    // A pharmacy account is refused with an ApiException and the router stays on sign-in.
    EXPECT_THROW(run(session()->login("pharmacy@alshifa.test", "pharmacy-1234")), ApiException);
    EXPECT_EQ(router().location(), "/login");
}

TEST_F(ModuleTest, ASignedOutDeepLinkOpensAfterSignIn) {
    ASSERT_EQ(settledLocation(), "/login");
    // Signed out, the link redirects to sign-in but is remembered, and it opens once sign-in
    // completes.
    router().go("/orders/7");
    EXPECT_EQ(router().location(), "/login");
    run(session()->login("owner@alnour.test", "owner-1234"));
    processEvents();
    EXPECT_EQ(router().location(), "/orders/7");
    router().go("/select");  // a gate page: the used link is not opened again
    EXPECT_EQ(router().location(), "/") << "the link was forgotten";
    run(session()->logout());
}

// The token lives in the host's secure store under the application's key and outlives a restart.
TEST_F(ModuleTest, ATokenInSecureStorageSurvivesARestart) {
    // The same registry is reused across both restarts, so the fake store's entries persist
    // between them and can be inspected directly.
    zuvo::test::FakePlugins fakes;
    zuvo::runtime::PluginRegistry registry;
    fakes.registerIn(registry);
    restart(&registry);
    ASSERT_EQ(settledLocation(), "/login");
    run(session()->login("owner@alnour.test", "owner-1234"));
    EXPECT_TRUE(fakes.storage->entries.contains("ojhg.yqqrv.cxqxkrqsu"));
    restart(&registry);
    // With the stored token, the restarted module skips the sign-in form and settles on "/".
    EXPECT_EQ(settledLocation(), "/");
    run(session()->logout());
    // Signing out removes the stored token.
    EXPECT_FALSE(fakes.storage->entries.contains("ojhg.yqqrv.cxqxkrqsu"));
}

TEST_F(ModuleTest, AStoredTokenOfAnotherKindOfFacilityShowsTheNoticeOnSignIn) {
    // A pharmacy account's token, as if it had been stored on this machine before.
    auto store = std::make_shared<MemorySecureStore>();
    // A separate client with an in-memory store obtains a real pharmacy token outside the module.
    ApiClient raw(std::make_shared<TokenStorage>("k", store), {devserver_->baseUrl()});
    const json::Object answer =
        run(raw.post("/auth/login", json::Object{{"email", "pharmacy@alshifa.test"},
                                                 {"password", "pharmacy-1234"},
                                                 {"device_name", "test"}}));
    zuvo::test::FakePlugins fakes;
    zuvo::runtime::PluginRegistry registry;
    fakes.registerIn(registry);
    // Planted under the same key the module reads at start-up.
    fakes.storage->entries.insert("ojhg.yqqrv.cxqxkrqsu", json::string(answer, "token"));
    restart(&registry);
    ASSERT_EQ(settledLocation(), "/login");
    // On start-up the module reads the token, shows the wrong-application notice on the sign-in
    // screen and deletes the stored entry.
    processEvents(50);
    auto* screen = view->findChild<ui::StaffLoginScreen*>();
    ASSERT_NE(screen, nullptr);
    auto* card = screen->findChild<QWidget*>("noticeCard");
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isHidden());
    EXPECT_EQ(screen->findChild<QLabel*>("noticeText")->text(),
              StaffSessionConfig{}.wrongApplicationMessage);
    EXPECT_FALSE(fakes.storage->entries.contains("ojhg.yqqrv.cxqxkrqsu"));
}

// A receptionist signs in on screen, lands on the today board with the centre's figures, and
// signs out from the settings tab.
TEST_F(ModuleTest, ReceptionistSignsInSeesTheBoardAndSignsOut) {
    zuvo::test::FakePlugins fakes;
    zuvo::runtime::PluginRegistry registry;
    fakes.registerIn(registry);
    restart(&registry);
    // Shown at a desktop size so the screens lay out as a user would see them.
    view->resize(1366, 820);
    view->show();
    ASSERT_EQ(settledLocation(), "/login");
    processEvents(50);
    auto* login = view->findChild<ui::StaffLoginScreen*>();
    ASSERT_NE(login, nullptr);
    // Filling the fields and calling submit goes through the screen's own path rather than the
    // session controller.
    login->findChild<ui::TextField*>("emailField")->setValue("reception@alnour.test");
    login->findChild<ui::TextField*>("passwordField")->setValue("reception-1234");
    run(login->submit());
    processEvents(100);
    EXPECT_EQ(router().location(), "/");

    auto* today = view->findChild<ui::ProviderTodayScreen*>();
    ASSERT_NE(today, nullptr);
    QElapsedTimer t;
    t.start();
    // Waits up to 5 s for the today board's figures to load; the expectation below reports a
    // timeout.
    while (!today->figures()->isShowingContent() && t.elapsed() < 5000) {
        processEvents(20);
    }
    EXPECT_TRUE(today->figures()->isShowingContent()) << "the demo centre's figures load";
    EXPECT_EQ(today->findChildren<QLabel*>("statLabel").size(), 4) << "no commission for reception";

    router().go("/settings");
    processEvents(50);
    auto* settings = view->findChild<ui::ProviderSettingsScreen*>();
    ASSERT_NE(settings, nullptr);
    // signOut waits on a confirmation dialog, so the awaitable is kept while the dialog is found
    // among top-level widgets and confirmed.
    auto signOut = settings->signOut();
    processEvents(20);
    QWidget* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "dialog" && w->isVisible()) {
            dialog = w;
        }
    }
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    // Completing sign-out returns to sign-in and clears the stored token.
    run(std::move(signOut));
    processEvents(20);
    EXPECT_EQ(router().location(), "/login");
    EXPECT_FALSE(fakes.storage->entries.contains("ojhg.yqqrv.cxqxkrqsu"));
}

}  // namespace
