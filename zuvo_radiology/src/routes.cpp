/*
 * Decides where each location may go and registers every page the router can build. redirectFor is
 * a pure decision on the session status and the current membership. It also records the first deep
 * link asked for while it could not be shown, and hands that link out once after sign-in.
 * routerProvider creates the router and attaches the redirect, which reads the session afresh on
 * every navigation. It adds the gate and order routes, then one shell branch per shellTabs entry.
 * A session listener refreshes the router so the redirect runs again. Most pages are SessionPage
 * wrappers keyed on the slice of the session they show, so they rebuild only when that slice
 * changes.
 */
#include "routes.h"

#include <QVBoxLayout>

#include "desk/desk_screen.h"
#include "kit/theme.h"
#include "kit/views.h"
#include "kit/watch.h"
#include "provider_orders/provider_order_screen.h"
#include "provider_orders/provider_orders_screen.h"
#include "provider_orders/provider_quote_screen.h"
#include "provider_orders/provider_today_screen.h"
#include "repositories.h"
#include "session_page.h"
#include "shell/hub_tiles.h"
#include "shell/provider_settings_screen.h"
#include "shell/shell_screen.h"
#include "signin/facility_blocked_screen.h"
#include "signin/forgot_password_screen.h"
#include "signin/select_facility_screen.h"
#include "signin/staff_login_screen.h"

namespace zuvo {

namespace {

// These are the only paths a signed-out user may stay on; every other path sends them to /login.
const QStringList kPublic = {QStringLiteral("/login"), QStringLiteral("/register"),
                             QStringLiteral("/forgot-password")};
// These are screens the session itself sends users to. Neither these nor the public paths are
// remembered as deep links.
const QStringList kGates = {QStringLiteral("/splash"), QStringLiteral("/select"),
                            QStringLiteral("/blocked"), QStringLiteral("/complete-profile")};

// Returning nothing when the user is already on the target stops a redirect loop. For example,
// while loading, /splash stays put and /orders/7 goes to /splash.
std::optional<QString> unless(const QString& path, const QString& target) {
    return path == target ? std::nullopt : std::optional<QString>(target);
}

QWidget* splashPage() {
    QWidget* page = ui::centredSpinner();
    page->setObjectName(QStringLiteral("splashPage"));
    return page;
}

}  // namespace

bool isPublicPath(const QString& path) {
    return kPublic.contains(path);
}

bool isGatePath(const QString& path) {
    return kGates.contains(path);
}

std::optional<QString> redirectFor(const StaffSession& session, const QString& location,
                                   RememberedLink& remembered) {
    // Checks are made on the path, while the remembered value and the comparison with the target
    // keep the full location.
    const QString path = ui::Router::pathOf(location);
    // This compare happens before the reset. justUsed is one-shot: it is cleared on every call,
    // matched or not.
    const bool arrivingAtUsedLink = remembered.justUsed == location;
    remembered.justUsed.reset();
    // Only the first such location is kept; later ones are ignored until it is handed out. "/" is
    // skipped because it is already the fallback target.
    if (!remembered.location && !arrivingAtUsedLink && path != QLatin1String("/") &&
        !isPublicPath(path) && !isGatePath(path)) {
        remembered.location = location;
    }
    // While loading, everything waits on the splash. Signed out, only public paths stay. Signed
    // in, the membership checks below take over.
    switch (session.status) {
        case SessionStatus::loading:
            return unless(path, QStringLiteral("/splash"));
        case SessionStatus::signedOut:
            return isPublicPath(path) ? std::nullopt : std::optional<QString>("/login");
        case SessionStatus::signedIn:
            break;
    }
    // The order of these checks decides what a user sees first: no membership goes to /select,
    // then an incomplete profile, then a blocked facility. A membership that is both incomplete
    // and blocked lands on /complete-profile.
    if (!session.current) {
        return unless(path, QStringLiteral("/select"));
    }
    if (session.current->isIncomplete()) {
        return unless(path, QStringLiteral("/complete-profile"));
    }
    if (session.current->isBlocked()) {
        return unless(path, QStringLiteral("/blocked"));
    }
    // A signed-in user with a usable membership is moved off sign-in and gate screens to the
    // remembered link or home. Example: /orders/42 is asked for while signed out, so it is
    // remembered and the user is sent to /login. After sign-in at /login, the target is /orders/42
    // and justUsed becomes /orders/42. Arriving there matches justUsed, so it is not remembered
    // again.
    if (isPublicPath(path) || isGatePath(path)) {
        const QString target = remembered.location.value_or(QStringLiteral("/"));
        remembered.justUsed = remembered.location;
        remembered.location.reset();
        // If the remembered link is the current location, nothing changes.
        return target == location ? std::nullopt : std::optional<QString>(target);
    }
    return std::nullopt;
}

namespace {

std::shared_ptr<StaffSessionNotifier> session(cells::Scope& scope) {
    return cells::controllerOf(scope, sessionProvider);
}

// The key is the membership's id, name, role and comma-joined permissions, so a change to any of
// them rebuilds pages keyed on it. It is empty when no membership is selected.
QString currentKey(const StaffSession& s) {
    return s.current ? QString::number(s.current->providerId) + s.current->providerName +
                           s.current->role + s.current->permissions.join(QLatin1Char(','))
                     : QString();
}

// The builders capture raw scope and router pointers, so both must outlive the routes; the router
// is created from this scope.
void addGateRoutes(ui::Router& router, cells::Scope& scope) {
    cells::Scope* sc = &scope;
    ui::Router* r = &router;
    router.addRoute(QStringLiteral("/splash"), [](const ui::RouteState&) { return splashPage(); });
    router.addRoute(QStringLiteral("/login"), [sc, r](const ui::RouteState&) -> QWidget* {
        ui::StaffLoginScreen::Config config;
        config.title = QStringLiteral("زوفو أشعة");
        config.subtitle = QStringLiteral("استقبل طلبات الأشعة، وارفع الصور، واكتب التقرير");
        config.kindWord = QStringLiteral("radiology");
        config.accent = ui::colors::blue;
        config.signIn = [sc](QString email, QString password) {
            return session(*sc)->login(email, password);
        };
        config.registerLabel = QStringLiteral("سجِّل مركزك");
        // The notice is read once for the first paint; the watch below keeps it in step
        // afterwards.
        config.notice = sc->read(sessionProvider).message;
        auto* screen = new ui::StaffLoginScreen(config, *r);
        ui::watch<StaffSession>(screen, *sc, sessionProvider,
                                [screen](const StaffSession& s) { screen->setNotice(s.message); });
        return screen;
    });
    router.addRoute(QStringLiteral("/forgot-password"), [sc, r](const ui::RouteState&) -> QWidget* {
        return new ui::ForgotPasswordScreen(sc->read(authRepositoryProvider), *r);
    });
    router.addRoute(QStringLiteral("/select"), [sc](const ui::RouteState&) -> QWidget* {
        return new SessionPage(
            *sc,
            [](const StaffSession& s) {
                // The key lists each membership's id, an invited or member mark, and its status.
                // Accepting an invitation or a status change therefore rebuilds the list.
                QString key;
                for (const Membership& m : s.memberships) {
                    key +=
                        QString::number(m.providerId) + (m.invited ? "i" : "m") + m.providerStatus;
                }
                return key;
            },
            [sc](const StaffSession& s) -> QWidget* {
                ui::SelectFacilityScreen::Actions actions;
                actions.select = [sc](const Membership& m) { session(*sc)->select(m); };
                actions.logout = [sc] { return session(*sc)->logout(); };
                actions.answerInvitation = [sc](Membership m, bool accept) {
                    return session(*sc)->answerInvitation(std::move(m), accept);
                };
                return new ui::SelectFacilityScreen(s.memberships, actions);
            });
    });
    router.addRoute(QStringLiteral("/blocked"), [sc](const ui::RouteState&) -> QWidget* {
        return new SessionPage(*sc, currentKey, [sc](const StaffSession& s) -> QWidget* {
            // A session change can leave no current membership while this page is still up; a
            // spinner is shown instead of dereferencing it.
            if (!s.current) {
                return splashPage();
            }
            return new ui::FacilityBlockedScreen(
                *s.current, std::nullopt, [sc] { return session(*sc)->refresh(); },
                [sc] { return session(*sc)->logout(); });
        });
    });
}

void addOrderRoutes(ui::Router& router, cells::Scope& scope) {
    cells::Scope* sc = &scope;
    ui::Router* r = &router;
    router.addRoute(
        QStringLiteral("/orders/:id"), [sc, r](const ui::RouteState& state) -> QWidget* {
            const qint64 id = state.params.value(QStringLiteral("id"));
            // The imaging page is offered to the roles that work with images, once it exists.
            ui::ProviderOrderScreen::ImagingAction imaging;
            const StaffSession s = sc->read(sessionProvider);
            const QStringList imagingRoles = {QStringLiteral("owner"), QStringLiteral("manager"),
                                              QStringLiteral("technician"),
                                              QStringLiteral("doctor")};
            // The imaging action is left empty unless the role works with images and the router
            // has a route for this order's imaging path. Without it, the order screen gets no
            // imaging action.
            if (s.current && imagingRoles.contains(s.current->role) &&
                r->hasRoute(QStringLiteral("/imaging/%1").arg(id))) {
                imaging = [r](qint64 orderId) {
                    // This uses the order id the screen passes in, not the one captured from the
                    // route.
                    r->push(QStringLiteral("/imaging/%1").arg(orderId));
                };
            }
            return new ui::ProviderOrderScreen(*sc, *r, sc->read(ordersContextProvider), id,
                                               nullptr, imaging);
        });
    router.addRoute(
        QStringLiteral("/orders/:id/quote"), [sc, r](const ui::RouteState& state) -> QWidget* {
            return new ui::ProviderQuoteScreen(*sc, *r, sc->read(ordersContextProvider),
                                               state.params.value(QStringLiteral("id")));
        });
}

QWidget* todayPage(cells::Scope& scope, ui::Router& router) {
    cells::Scope* sc = &scope;
    ui::Router* r = &router;
    return new SessionPage(
        scope,
        [](const StaffSession& s) {
            // The "c" suffix makes gaining or losing the commission permissions rebuild the today
            // screen.
            return currentKey(s) +
                   (s.current && s.current->canAny({QStringLiteral("reports.view"),
                                                    QStringLiteral("accounting.view")})
                        ? "c"
                        : "");
        },
        [sc, r](const StaffSession& s) -> QWidget* {
            const QString title = s.current ? s.current->providerName : QStringLiteral("زوفو أشعة");
            const bool commission =
                s.current && s.current->canAny({QStringLiteral("reports.view"),
                                                QStringLiteral("accounting.view")});
            return new ui::ProviderTodayScreen(*sc, *r, sc->read(ordersContextProvider), title,
                                               commission,
                                               [sc] { return session(*sc)->refresh(); });
        });
}

QWidget* ordersPage(cells::Scope& scope, ui::Router& router) {
    cells::Scope* sc = &scope;
    ui::Router* r = &router;
    return new SessionPage(scope, currentKey, [sc, r](const StaffSession&) -> QWidget* {
        return new ui::ProviderOrdersScreen(*sc, *r, sc->read(ordersContextProvider));
    });
}

QWidget* deskPage(cells::Scope& scope, ui::Router& router) {
    cells::Scope* sc = &scope;
    ui::Router* r = &router;
    // The desk is keyed on provider id and role only, so a name or permission change leaves it as
    // built.
    auto key = [](const StaffSession& s) {
        return s.current ? QString::number(s.current->providerId) + s.current->role : QString();
    };
    return new SessionPage(scope, key, [sc, r](const StaffSession& s) -> QWidget* {
        // Without a current membership there is nothing to register against, so a spinner is
        // shown.
        return s.current ? desk::deskTab(*sc, *r, *s.current) : splashPage();
    });
}

QWidget* settingsPage(cells::Scope& scope, ui::Router& router) {
    cells::Scope* sc = &scope;
    ui::Router* r = &router;
    auto key = [](const StaffSession& s) {
        // The memberships count and the user's email and name are in the key because the subtitle
        // and the switch action depend on them.
        return currentKey(s) + QString::number(s.memberships.size()) +
               (s.user ? s.user->email + s.user->name.value_or(QString()) : QString());
    };
    return new SessionPage(scope, key, [sc, r](const StaffSession& s) -> QWidget* {
        ui::ProviderSettingsScreen::Config config;
        config.name = s.user ? s.user->name.value_or(QString()) : QString();
        const QString email = s.user ? s.user->email : QString();
        const QString role = s.current ? s.current->roleLabel() : QString();
        const QString facility = s.current ? s.current->providerName : QString();
        config.subtitle = email + QLatin1Char('\n') + role + QStringLiteral(" · ") + facility;
        config.canManage = s.current && s.current->canManage();
        config.logout = [sc] { return session(*sc)->logout(); };
        // Switching is offered only with more than one membership; otherwise switchFacility stays
        // unset.
        if (s.memberships.size() > 1) {
            config.switchFacility = [sc] { session(*sc)->switchFacility(); };
        }
        if (s.current) {
            config.tiles = ui::hubTilesFor(*s.current, [r](const QString& target) {
                // Tiles are kept only when their target is an absolute path the router can open.
                return target.startsWith(QLatin1Char('/')) && r->hasRoute(target);
            });
        }
        config.openTile = [r](const ui::HubTile& tile) { r->push(tile.target); };
        return new ui::ProviderSettingsScreen(config, *r);
    });
}

}  // namespace

const cells::Cell<std::shared_ptr<ui::Router>> routerProvider(
    "routerProvider", [](cells::Ref& ref) {
        auto router = std::make_shared<ui::Router>();
        cells::Scope* scope = &ref.scope();
        // Shared with the redirect closure, the remembered link lives as long as the router keeps
        // that closure.
        auto remembered = std::make_shared<RememberedLink>();
        router->setRedirect([scope, remembered](const QString& location) {
            // The session is read at each call rather than captured, so the decision always uses
            // the current state.
            return redirectFor(scope->read(sessionProvider), location, *remembered);
        });
        addGateRoutes(*router, *scope);
        addOrderRoutes(*router, *scope);
        ui::Router* r = router.get();
        std::vector<std::pair<QString, ui::PageBuilder>> branches;
        // Each tab becomes a branch in the shellTabs order. Any path not matched below gets the
        // settings page; with the current tabs that is /settings.
        for (const ShellTab& tab : shellTabs()) {
            ui::PageBuilder build;
            if (tab.path == QLatin1String("/")) {
                build = [scope, r](const ui::RouteState&) { return todayPage(*scope, *r); };
            } else if (tab.path == QLatin1String("/orders")) {
                build = [scope, r](const ui::RouteState&) { return ordersPage(*scope, *r); };
            } else if (tab.path == QLatin1String("/desk")) {
                build = [scope, r](const ui::RouteState&) { return deskPage(*scope, *r); };
            } else {
                build = [scope, r](const ui::RouteState&) { return settingsPage(*scope, *r); };
            }
            branches.emplace_back(tab.path, std::move(build));
        }
        router->setShell(std::move(branches), [scope, r](QWidget* branchArea) -> QWidget* {
            return new ShellScreen(*scope, *r, branchArea);
        });
        // The session is the refresh trigger: every change re-runs the redirect.
        std::weak_ptr<ui::Router> weak = router;
        // The listener holds only a weak pointer, so it does not keep the router alive and does
        // nothing once the router is gone.
        ref.listen<StaffSession>(sessionProvider, [weak](const StaffSession&) {
            if (auto r = weak.lock()) {
                r->refresh();
            }
        });
        return router;
    });

}  // namespace zuvo
