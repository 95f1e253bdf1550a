/*
 * Tests the router's pattern matching and its shell of tab branches. Router::match compares a
 * pattern with a path segment by segment and yields named integer parameters. Pages come from
 * PageBuilder callbacks that receive a RouteState. The shell fixture registers two plain routes
 * and three branch pages that count their builds in a static map, which SetUp clears after
 * setShell so only builds caused by each test are counted.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QStackedWidget>

#include "router/router.h"
#include "support/async.h"

using namespace zuvo::ui;

namespace {

// The object name equals the text, so shown() can identify the current page by name.
QWidget* labelled(const QString& name) {
    auto* w = new QLabel(name);
    w->setObjectName(name);
    return w;
}

TEST(RouterTest, PatternsMatchWholeSegmentsWithIntegerIds) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
        qint64 id;
    };
    // ':id' takes only unsigned decimal digits, and leading zeros parse to the same number (012
    // gives 12). Signs, letters, exponents and extra segments fail, while a trailing slash on the
    // path is tolerated.
    const Case cases[] = {
        {"/orders/:id", "/orders/12", true, 12},
        {"/orders/:id", "/orders/012", true, 12},
        {"/orders/:id", "/orders/abc", false, 0},
        {"/orders/:id", "/orders/-3", false, 0},
        {"/orders/:id", "/orders/1e3", false, 0},
        {"/orders/:id", "/orders/12/quote", false, 0},
        {"/orders/:id/quote", "/orders/12/quote", true, 12},
        {"/orders", "/orders/", true, 0},
        {"/", "/", true, 0},
    };
    for (const auto& c : cases) {
        const auto m = Router::match(c.pattern, c.path);
        EXPECT_EQ(m.has_value(), c.matches) << c.pattern << " " << c.path;
        // Cases with id 0 skip the parameter check, so an id is only compared where the case names
        // one.
        if (m && c.id) {
            EXPECT_EQ(m->value("id"), c.id);
        }
    }
    // pathOf drops the query string.
    EXPECT_EQ(Router::pathOf("/orders/5?tab=2"), "/orders/5");
}

class ShellRouterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        router.addRoute("/orders/:id", [](const RouteState& s) {
            return labelled(QStringLiteral("order-%1").arg(s.params.value("id")));
        });
        router.addRoute("/login", [](const RouteState&) { return labelled("login"); });
        std::vector<std::pair<QString, PageBuilder>> branches;
        for (const char* path : {"/", "/orders", "/desk"}) {
            // path is captured by value; it points at a string literal, which outlives the
            // builder.
            branches.emplace_back(path, [path](const RouteState&) {
                ++built[path];
                return labelled(QStringLiteral("tab%1").arg(path));
            });
        }
        router.setShell(branches, [](QWidget* area) {
            area->setObjectName("shellArea");
            return area;
        });
        // Clearing after setShell means only builds triggered by the test's own navigation are
        // counted.
        built.clear();
    }
    QString shown() const {
        QWidget* page = router.currentPage();
        return page ? page->objectName() : QString();
    }
    Router router;
    // Static inline, so the capture-free builder lambdas can reach it; it persists across tests,
    // which is why SetUp clears it.
    static inline std::map<std::string, int> built;
};

TEST_F(ShellRouterTest, BranchesKeepTheirPagesAndOtherRoutesGoAbove) {
    router.go("/orders");
    EXPECT_EQ(shown(), "tab/orders");
    // Branch indexes follow the order given to setShell: "/" is 0, "/orders" 1, "/desk" 2.
    EXPECT_EQ(router.currentBranch(), 1);
    router.go("/");
    router.go("/orders");
    EXPECT_EQ(built["/orders"], 1) << "a branch's page is kept while another tab is shown";

    // A route outside the branch list goes above the shell, so canPop becomes true and pop returns
    // to the kept tab page.
    router.push("/orders/7");
    EXPECT_EQ(shown(), "order-7");
    EXPECT_EQ(router.location(), "/orders/7");
    EXPECT_TRUE(router.canPop());
    router.pop();
    EXPECT_EQ(shown(), "tab/orders");
    EXPECT_FALSE(router.canPop());

    router.selectBranch(2);
    EXPECT_EQ(router.location(), "/desk");
    router.selectBranch(2);  // the selected tab again: back to its first page
    EXPECT_EQ(shown(), "tab/desk");

    router.go("/login");  // leaving the shell drops it
    EXPECT_EQ(shown(), "login");
    zuvo::test::processEvents();
    router.go("/desk");
    // A count of 2 means the new shell built the desk page again rather than reusing the one built
    // before /login.
    EXPECT_EQ(built["/desk"], 2) << "a new shell builds its pages afresh";
}

TEST_F(ShellRouterTest, UnknownPathsAndBadIdsShowNotFound) {
    // Non-integer ids and extra segments fall to the not-found page, yet location keeps the
    // requested path.
    for (const char* path : {"/nowhere", "/orders/abc", "/orders/5/x"}) {
        router.go(path);
        EXPECT_EQ(shown(), "notFoundPage") << path;
        EXPECT_EQ(router.location(), path);
    }
}

TEST_F(ShellRouterTest, RedirectRunsBeforeEveryNavigationAndOnRefresh) {
    bool signedIn = false;
    // The redirect sends a signed-out user to /login and a signed-in user away from /login; go and
    // push both pass through it.
    router.setRedirect([&](const QString& location) -> std::optional<QString> {
        if (!signedIn && location != "/login") {
            return QString("/login");
        }
        if (signedIn && location == "/login") {
            return QString("/");
        }
        return std::nullopt;
    });
    router.go("/orders/3");
    EXPECT_EQ(router.location(), "/login");
    router.push("/orders/3");
    EXPECT_EQ(router.location(), "/login");
    signedIn = true;
    // refresh reruns the redirect on the current location, so flipping signedIn moves /login to /
    // and shows the first tab.
    router.refresh();
    EXPECT_EQ(router.location(), "/");
    EXPECT_EQ(shown(), "tab/");

    // A redirect that never settles stops at the limit instead of looping forever.
    router.setRedirect([](const QString& location) -> std::optional<QString> {
        return location == "/a" ? QString("/b") : QString("/a");
    });
    router.go("/x");
    // Which of the two is left depends on how many hops the limit allows, so either is accepted.
    EXPECT_TRUE(router.location() == "/a" || router.location() == "/b");
}

TEST_F(ShellRouterTest, BackOrHomeOnlyWhenThereIsNoWayBack) {
    router.go("/orders/4");
    // /orders/4 reached by go has nothing to pop, so backOrHome returns a home button that the
    // caller takes ownership of; after push there is a way back and it returns nullptr.
    std::unique_ptr<QWidget> home(backOrHome(router));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->toolTip(), "الرئيسية");
    router.go("/orders");
    router.push("/orders/4");
    EXPECT_EQ(backOrHome(router), nullptr);
}

}  // namespace
