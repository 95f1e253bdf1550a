#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "app.h"
#include "module.h"
#include "providers.h"
#include "router/router.h"
#include "routes.h"
#include "support/async.h"
#include "support/devserver_fixture.h"

using namespace zuvo;
using zuvo::test::processEvents;
using zuvo::test::run;

namespace {

class ModuleTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        devserver_ = new DevServer;
        ASSERT_TRUE(devserver_->start());
        qputenv("ZUVO_API_BASE_URL", devserver_->baseUrl().toUtf8());
    }
    static void TearDownTestSuite() {
        delete devserver_;
        qunsetenv("ZUVO_API_BASE_URL");
    }

    void SetUp() override { restart(); }
    void restart() {
        view.reset();
        processEvents();
        view.reset(startModule({}, QStringLiteral(ZUVO_SOURCE_ASSETS_DIR), nullptr));
        ASSERT_NE(view, nullptr);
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
        router().go("/orders");  // held where the facility's state says
        EXPECT_EQ(router().location(), QString(c.location) == "/" ? "/orders" : c.location)
            << c.email;
        run(session()->logout());
        EXPECT_EQ(router().location(), "/login") << c.email;
    }
    EXPECT_THROW(run(session()->login("pharmacy@alshifa.test", "pharmacy-1234")), ApiException);
    EXPECT_EQ(router().location(), "/login");
}

TEST_F(ModuleTest, ASignedOutDeepLinkOpensAfterSignIn) {
    ASSERT_EQ(settledLocation(), "/login");
    router().go("/orders/7");
    EXPECT_EQ(router().location(), "/login");
    run(session()->login("owner@alnour.test", "owner-1234"));
    processEvents();
    EXPECT_EQ(router().location(), "/orders/7");
    router().go("/select");  // a gate page: the used link is not opened again
    EXPECT_EQ(router().location(), "/") << "the link was forgotten";
    run(session()->logout());
}

}  // namespace
