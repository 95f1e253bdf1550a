/*
 * Tests the staff session controller from start-up restore through sign-in, facility choice,
 * invitations, refresh and sign-out. Each test builds an App, which gives a fresh cells::Scope an
 * in-memory secure store and an ApiClient aimed at either the shared devserver or a scripted
 * server. The App waits until the restore leaves the loading state, then drives the controller and
 * checks the StaffSession, the centre id provider and the stored token. The devserver starts once
 * per suite and is shared. The scripted-server test and the Membership parsing test do not use it.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "providers.h"
#include "staff_session.h"
#include "support/async.h"
#include "support/devserver_fixture.h"
#include "support/scripted_server.h"

using namespace zuvo;
using zuvo::test::processEvents;
using zuvo::test::run;

namespace {

// One devserver for all session tests: each test signs in afresh.
class SessionTest : public ::testing::Test {
  protected:
    // Starts the devserver once for the whole suite. If it fails to start, the assertion stops the
    // suite setup before any test uses the server.
    static void SetUpTestSuite() {
        devserver_ = new DevServer;
        ASSERT_TRUE(devserver_->start());
    }
    static void TearDownTestSuite() {
        delete devserver_;
        devserver_ = nullptr;
    }
    static DevServer& server() { return *devserver_; }

  private:
    // Null before SetUpTestSuite and after TearDownTestSuite, so server() may only be called while
    // the suite is running.
    static inline DevServer* devserver_ = nullptr;
};

// Wires one isolated scope per App. Passing the same store to two Apps stands in for restarting
// the program with the token already on disk.
struct App {
    explicit App(QString baseUrl, std::shared_ptr<MemorySecureStore> store = nullptr)
        : store(store ? store : std::make_shared<MemorySecureStore>()),
          scope({secureStoreProvider.overrideWithValue(this->store),
                 apiClientProvider.overrideWith([baseUrl](cells::Ref& ref) {
                     // Replaces the API client with one built on this scope's token storage and
                     // the given base URL, so every request in this App goes to the chosen server.
                     return std::make_shared<ApiClient>(ref.watch(tokenStorageProvider),
                                                        ApiClientOptions{baseUrl});
                 })}) {}

    // Reads the provider afresh on every call, so each call shows the state after whatever the
    // controller has done so far.
    StaffSession session() { return scope.read(sessionProvider); }
    std::shared_ptr<StaffSessionNotifier> controller() {
        return cells::controllerOf(scope, sessionProvider);
    }
    std::optional<QString> token() { return run(scope.read(tokenStorageProvider)->read()); }
    // Builds the session and waits for the restore to settle.
    StaffSession restored() {
        // The first read creates the session, which starts the restore. The loop then polls every
        // 5 ms for up to 10 seconds. If the state is still loading after that, the loading state
        // is returned and the caller's assertion fails.
        session();
        QElapsedTimer t;
        t.start();
        while (session().status == SessionStatus::loading && t.elapsed() < 10000) {
            processEvents(5);
        }
        return session();
    }

    // Declared before scope on purpose: members are initialised in declaration order, and the
    // scope's override captures this->store, which must already be set.
    std::shared_ptr<MemorySecureStore> store;
    cells::Scope scope;
};

QString currentName(const StaffSession& s) {
    return s.current ? s.current->providerName : QStringLiteral("<none>");
}

TEST_F(SessionTest, SignInChoosesTheFacilityByTheOpeningRules) {
    struct Case {
        const char* email;
        const char* password;
        QString current;
        int memberships;
    };
    // Owner and reception accounts have one usable membership and open it directly. The doctor has
    // two, so a choice is needed. A lone invitation also needs a choice. Pending and suspended
    // facilities still open.
    const Case cases[] = {
        {"owner@alnour.test", "owner-1234", "مركز النور للأشعة", 1},
        {"reception@alnour.test", "reception-1234", "مركز النور للأشعة", 1},
        {"doctor@alnour.test", "doctor-1234", "<none>", 2},
        {"invited@alnour.test", "invited-1234", "<none>", 1},
        {"pending@alamal.test", "pending-1234", "مركز الأمل للأشعة", 1},
        {"suspended@alsalam.test", "suspended-1234", "مركز السلام للأشعة", 1},
    };
    for (const auto& c : cases) {
        App app(server().baseUrl());
        ASSERT_EQ(app.restored().status, SessionStatus::signedOut) << c.email;
        // The e-mail is padded with spaces to check that login trims it before sending.
        run(app.controller()->login(QStringLiteral("  %1 ").arg(c.email), c.password));
        const StaffSession s = app.session();
        EXPECT_EQ(s.status, SessionStatus::signedIn) << c.email;
        EXPECT_EQ(currentName(s), c.current) << c.email;
        EXPECT_EQ(int(s.memberships.size()), c.memberships) << c.email;
        EXPECT_EQ(s.needsSelection(), c.current == "<none>") << c.email;
        // The centre id follows the open facility and is 0 when none is open.
        EXPECT_EQ(app.scope.read(centreIdProvider), s.current ? s.current->providerId : 0);
        EXPECT_TRUE(app.token().has_value()) << c.email;
    }
}

// Refresh keeps the facility the user picked, even among several. switchFacility closes it and
// resets the centre id to 0.
TEST_F(SessionTest, ChosenFacilitySurvivesRefreshAndSwitchClearsIt) {
    App app(server().baseUrl());
    app.restored();
    run(app.controller()->login("doctor@alnour.test", "doctor-1234"));
    // Picks the second membership, so keeping it cannot be mistaken for a default to the first.
    const Membership second = app.session().memberships.at(1);
    app.controller()->select(second);
    EXPECT_EQ(app.scope.read(centreIdProvider), second.providerId);

    run(app.controller()->refresh());
    EXPECT_EQ(currentName(app.session()), second.providerName) << "refresh prefers the chosen id";

    app.controller()->switchFacility();
    EXPECT_TRUE(app.session().needsSelection());
    EXPECT_EQ(app.scope.read(centreIdProvider), 0);
}

TEST_F(SessionTest, AcceptingAnInvitationOpensTheFacility) {
    App app(server().baseUrl());
    app.restored();
    run(app.controller()->login("invited@alnour.test", "invited-1234"));
    const Membership invitation = app.session().memberships.at(0);
    ASSERT_TRUE(invitation.invited);
    // Accepting opens that facility, and the refreshed membership no longer carries the invited
    // flag.
    run(app.controller()->answerInvitation(invitation, true));
    EXPECT_EQ(currentName(app.session()), "مركز النور للأشعة");
    EXPECT_FALSE(app.session().current->invited);
}

TEST_F(SessionTest, AnotherKindOfFacilityCannotSignIn) {
    App app(server().baseUrl());
    app.restored();
    // The sign-in succeeds on the server, but a facility of another type is refused by the app.
    // The error carries the config's wrongApplicationMessage with no field errors, and no token is
    // kept.
    const QString wrongApp = StaffSessionConfig{}.wrongApplicationMessage;
    try {
        run(app.controller()->login("pharmacy@alshifa.test", "pharmacy-1234"));
        ADD_FAILURE() << "sign-in should fail";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.message(), wrongApp);
        EXPECT_TRUE(e.fieldErrors().isEmpty());
    }
    EXPECT_EQ(app.session().status, SessionStatus::signedOut);
    EXPECT_EQ(app.token(), std::nullopt);
}

TEST_F(SessionTest, WrongPasswordLeavesTheStateAsItWas) {
    App app(server().baseUrl());
    app.restored();
    // The failed login throws, and both the signed-out state and the empty token store are left
    // untouched.
    EXPECT_THROW(run(app.controller()->login("owner@alnour.test", "nope")), ApiException);
    EXPECT_EQ(app.session().status, SessionStatus::signedOut);
    EXPECT_EQ(app.token(), std::nullopt);
}

TEST_F(SessionTest, RestoreFollowsTheStoredToken) {
    auto store = std::make_shared<MemorySecureStore>();
    {
        // The first App is destroyed at the end of this block, but its token stays in the shared
        // store for the next start.
        App first(server().baseUrl(), store);
        first.restored();
        run(first.controller()->login("owner@alnour.test", "owner-1234"));
    }
    App second(server().baseUrl(), store);
    const StaffSession s = second.restored();
    EXPECT_EQ(s.status, SessionStatus::signedIn) << "a stored token signs in at start";
    EXPECT_EQ(currentName(s), "مركز النور للأشعة");

    // A server that cannot be reached keeps the token for the next start.
    App offline(
        QStringLiteral("http://127.0.0.1:%1/api").arg(zuvo::test::ScriptedServer::closedPort()),
        store);
    // Points at a closed port, so the /me call fails to connect. The session ends signed out with
    // the connection message, while the stored token is kept.
    const StaffSession away = offline.restored();
    EXPECT_EQ(away.status, SessionStatus::signedOut);
    EXPECT_EQ(away.message, StaffSessionNotifier::kConnectionMessage);
    EXPECT_TRUE(offline.token().has_value());

    // Signing out revokes the token on the server: the next start is signed out, token cleared.
    run(second.controller()->logout());
    EXPECT_EQ(second.session().status, SessionStatus::signedOut);
    EXPECT_EQ(second.token(), std::nullopt);
    // Writes the now-revoked token back into the store, using the value offline's token storage
    // still holds from its start. The third start then meets a token the server refuses: it ends
    // signed out with no message and clears the token.
    run(store->write(TokenStorage::kDefaultKey, *offline.token()));
    App third(server().baseUrl(), store);
    EXPECT_EQ(third.restored().status, SessionStatus::signedOut);
    EXPECT_EQ(third.session().message, std::nullopt);
    EXPECT_EQ(third.token(), std::nullopt);
}

// The cases the demo accounts cannot show, against a scripted server.
TEST(SessionRulesTest, ScriptedAnswersForTheRemainingRules) {
    using zuvo::test::ScriptedServer;
    ScriptedServer scripted;
    // A radiology membership with no provider_name. As the only usable one, it opens with an empty
    // name.
    const std::string radiology =
        R"({"provider_id":5,"provider_type":"radiology","provider_status":"active","role":"manager"})";
    // A membership of another facility type, which the session drops from its list.
    const std::string pharmacy = R"({"provider_id":9,"provider_type":"pharmacy"})";
    auto user = [](const std::string& memberships) {
        return R"({"data":{"id":1,"email":"a@b.eg","memberships":[)" + memberships + "]}}";
    };
    auto store = std::make_shared<MemorySecureStore>();
    // A token is stored first so that creating the App restores through GET /api/me.
    run(store->write(TokenStorage::kDefaultKey, "tok"));

    scripted.respondTo("GET", "/api/me", {200, user(radiology + "," + pharmacy)});
    App app(scripted.url() + "/api", store);
    ASSERT_EQ(currentName(app.restored()), "");  // one usable radiology membership, nameless
    EXPECT_EQ(app.session().memberships.size(), 1u) << "only memberships of our kind are kept";

    scripted.respondTo("GET", "/api/me", {200, user(pharmacy)});
    run(app.controller()->refresh());
    // A refresh that returns none of our memberships leaves the session as it was, so centre 5
    // stays open.
    EXPECT_EQ(app.session().status, SessionStatus::signedIn) << "refresh without ours: unchanged";
    EXPECT_EQ(app.scope.read(centreIdProvider), 5);

    // An invitation among ours blocks the automatic choice even beside an active one.
    scripted.respondTo("GET", "/api/me",
                       {200, user(radiology + R"(,{"provider_id":6,"provider_type":"radiology",
                                  "invited":true,"member_id":3})")});
    // Two radiology memberships, one of them an invitation, so no automatic choice is made.
    run(app.controller()->refresh());
    EXPECT_TRUE(app.session().needsSelection());

    // A 401 on any request signs out and clears the token; the caller still fails.
    scripted.respondTo("GET", "/api/me", {401, R"({"message":"Unauthenticated."})"});
    EXPECT_THROW(run(app.controller()->refresh()), ApiException);
    // Gives queued work time to run before the signed-out state and the cleared token are checked.
    processEvents(20);
    EXPECT_EQ(app.session().status, SessionStatus::signedOut);
    EXPECT_EQ(app.token(), std::nullopt);

    // A user record of the wrong shape at start does not leave the splash page forever.
    run(store->write(TokenStorage::kDefaultKey, "tok"));
    // An id given as a string makes the user record unreadable. The restore ends with the
    // connection message instead of staying in loading.
    scripted.respondTo("GET", "/api/me", {200, R"({"data":{"id":"x"}})"});
    App broken(scripted.url() + "/api", store);
    EXPECT_EQ(broken.restored().message, StaffSessionNotifier::kConnectionMessage);

    // 403 at start signs out without a message.
    scripted.respondTo("GET", "/api/me", {403, R"({"message":"forbidden"})"});
    // A 403 on restore signs out silently and removes the stored token.
    App forbidden(scripted.url() + "/api", store);
    EXPECT_EQ(forbidden.restored().status, SessionStatus::signedOut);
    EXPECT_EQ(forbidden.session().message, std::nullopt);
    EXPECT_EQ(forbidden.token(), std::nullopt);
}

TEST(MembershipTest, DefaultsAndQueries) {
    // A membership with only provider_id shows the defaults: pending status, owner role, pharmacy
    // type, active flag set, not invited. The numeric permission 7 becomes the string "7".
    const Membership bare = Membership::fromJson(
        json::parse(QByteArray(R"({"provider_id":3,"permissions":["reports.view",7]})"))
            ->as_object());
    EXPECT_TRUE(bare.isPending());
    EXPECT_TRUE(bare.isOwner());
    EXPECT_EQ(bare.providerType, FacilityType::pharmacy);
    EXPECT_TRUE(bare.isActiveFlag);
    EXPECT_FALSE(bare.invited);
    EXPECT_EQ(bare.permissions, (QStringList{"reports.view", "7"}));

    struct Case {
        const char* json;
        bool canView, canManage, canAnyAccounting;
        QString label;
    };
    // Each row gives the role, the expected answers for can, canManage and canAny, and the label.
    // An unknown role's label is the raw role text.
    const Case cases[] = {
        {R"({"provider_id":1,"role":"owner"})", true, true, true, "مالك"},
        {R"({"provider_id":1,"role":"manager"})", false, true, false, "مدير"},
        {R"({"provider_id":1,"role":"cashier","permissions":["accounting.close_day"]})", false,
         false, true, "كاشير"},
        {R"({"provider_id":1,"role":"doctor","permissions":["reports.view"]})", true, false, false,
         "طبيب"},
        {R"({"provider_id":1,"role":"janitor"})", false, false, false, "janitor"},
    };
    for (const auto& c : cases) {
        const Membership m = Membership::fromJson(json::parse(QByteArray(c.json))->as_object());
        EXPECT_EQ(m.can("reports.view"), c.canView) << c.json;
        EXPECT_EQ(m.canManage(), c.canManage) << c.json;
        EXPECT_EQ(m.canAny({"accounting.view", "accounting.close_day"}), c.canAnyAccounting)
            << c.json;
        EXPECT_EQ(m.roleLabel(), c.label) << c.json;
    }
    // Only a JSON true sets invited; the string "true" leaves it false.
    const std::pair<const char*, bool> flags[] = {{R"({"provider_id":1,"invited":"true"})", false},
                                                  {R"({"provider_id":1,"invited":true})", true}};
    for (const auto& [text, invited] : flags) {
        EXPECT_EQ(Membership::fromJson(json::parse(QByteArray(text))->as_object()).invited,
                  invited);
    }
    EXPECT_FALSE(Membership::fromJson(
                     json::parse(QByteArray(R"({"provider_id":1,"is_active":false})"))->as_object())
                     .isActiveFlag);
    // A biometric_code of 5 makes fromJson throw RecordError, unlike the wrongly typed invited
    // value above, which just falls back to false.
    EXPECT_THROW(
        Membership::fromJson(
            json::parse(QByteArray(R"({"provider_id":1,"biometric_code":5})"))->as_object()),
        RecordError);
}

}  // namespace
