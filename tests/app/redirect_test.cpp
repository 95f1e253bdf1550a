/*
 * Checks the route guard `redirectFor`, which maps a staff session and a requested location to a
 * redirect target, or to an empty optional when the location may stay. A single `RememberedLink`
 * can carry a deep link across calls: a signed-out visit stores it and a later signed-in arrival
 * on a public page sends the user on to it.
 */
#include <gtest/gtest.h>

#include "routes.h"

using namespace zuvo;

namespace {

// Without a provider status the session has no membership, which the table uses as the signed-in
// user who still has to pick a provider. With one, a single membership for provider 4 is both the
// only membership and the current one.
StaffSession sessionWith(SessionStatus status,
                         std::optional<QString> providerStatus = std::nullopt) {
    StaffSession s;
    s.status = status;
    if (providerStatus) {
        Membership m;
        m.providerId = 4;
        m.providerStatus = *providerStatus;
        s.memberships = {m};
        s.current = m;
    }
    return s;
}

// The outcome depends on both the session status and the provider status, so "/" alone sends the
// user to splash, login, select, complete-profile, or nowhere.
TEST(RedirectTest, TheSessionDecidesWhereEachLocationGoes) {
    const StaffSession loading = sessionWith(SessionStatus::loading);
    const StaffSession out = sessionWith(SessionStatus::signedOut);
    const StaffSession choosing = sessionWith(SessionStatus::signedIn);
    const StaffSession active = sessionWith(SessionStatus::signedIn, "active");
    const StaffSession pending = sessionWith(SessionStatus::signedIn, "pending");
    const StaffSession incomplete = sessionWith(SessionStatus::signedIn, "incomplete");
    const StaffSession rejected = sessionWith(SessionStatus::signedIn, "rejected");
    const StaffSession suspended = sessionWith(SessionStatus::signedIn, "suspended");
    struct Case {
        const StaffSession* session;
        const char* location;
        std::optional<QString> target;
    };
    // An empty optional means no redirect, so the page stays where it is.
    const std::optional<QString> stay;
    const Case cases[] = {
        {&loading, "/", QString("/splash")},
        {&loading, "/login", QString("/splash")},
        {&loading, "/splash", stay},
        {&out, "/", QString("/login")},
        {&out, "/settings", QString("/login")},
        {&out, "/forgot-password", stay},
        {&out, "/register", stay},
        {&choosing, "/", QString("/select")},
        {&choosing, "/select", stay},
        {&incomplete, "/", QString("/complete-profile")},
        {&rejected, "/orders", QString("/blocked")},
        {&suspended, "/blocked", stay},
        {&active, "/login", QString("/")},
        {&active, "/select", QString("/")},
        {&active, "/splash", QString("/")},
        {&active, "/orders", stay},
        {&pending, "/", stay},
        {&pending, "/login", QString("/")},
    };
    for (const auto& c : cases) {
        // A fresh link per row keeps one row's remembered location out of the next row's answer.
        RememberedLink link;
        EXPECT_EQ(redirectFor(*c.session, c.location, link), c.target) << c.location;
    }
}

// The calls share one link and build on each other, so their order matters.
TEST(RedirectTest, ADeepLinkOpensAfterSignInOnceAndIsForgotten) {
    RememberedLink link;
    const StaffSession out = sessionWith(SessionStatus::signedOut);
    const StaffSession active = sessionWith(SessionStatus::signedIn, "active");

    EXPECT_EQ(redirectFor(out, "/orders/7?from=push", link), QString("/login"));
    EXPECT_EQ(redirectFor(out, "/login", link), std::nullopt);
    // The second protected location does not replace the stored one, so the later sign-in still
    // goes to "/orders/7?from=push".
    EXPECT_EQ(redirectFor(out, "/orders/9", link), QString("/login")) << "the first link is kept";
    // Signed in: the public page sends on to the remembered link, which is then forgotten.
    EXPECT_EQ(redirectFor(active, "/login", link), QString("/orders/7?from=push"));
    // Arriving at the remembered location needs no redirect and clears the stored value.
    EXPECT_EQ(redirectFor(active, "/orders/7?from=push", link), std::nullopt);
    EXPECT_EQ(link.location, std::nullopt);
    // The next arrival on a public page goes home.
    EXPECT_EQ(redirectFor(active, "/login", link), QString("/"));

    // Ordinary navigation of a signed-in user is remembered too (the first page after the last
    // use).
    EXPECT_EQ(redirectFor(active, "/staff", link), std::nullopt);
    // The signed-in visit to "/staff" is now the stored location.
    EXPECT_EQ(link.location, QString("/staff"));
}

}  // namespace
