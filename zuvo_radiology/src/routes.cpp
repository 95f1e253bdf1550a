#include "routes.h"

#include <QVBoxLayout>

#include "kit/views.h"

namespace zuvo {

namespace {

const QStringList kPublic = {QStringLiteral("/login"), QStringLiteral("/register"),
                             QStringLiteral("/forgot-password")};
const QStringList kGates = {QStringLiteral("/splash"), QStringLiteral("/select"),
                            QStringLiteral("/blocked"), QStringLiteral("/complete-profile")};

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
    const QString path = ui::Router::pathOf(location);
    const bool arrivingAtUsedLink = remembered.justUsed == location;
    remembered.justUsed.reset();
    if (!remembered.location && !arrivingAtUsedLink && path != QLatin1String("/") &&
        !isPublicPath(path) && !isGatePath(path)) {
        remembered.location = location;
    }
    switch (session.status) {
        case SessionStatus::loading:
            return unless(path, QStringLiteral("/splash"));
        case SessionStatus::signedOut:
            return isPublicPath(path) ? std::nullopt : std::optional<QString>("/login");
        case SessionStatus::signedIn:
            break;
    }
    if (!session.current) {
        return unless(path, QStringLiteral("/select"));
    }
    if (session.current->isIncomplete()) {
        return unless(path, QStringLiteral("/complete-profile"));
    }
    if (session.current->isBlocked()) {
        return unless(path, QStringLiteral("/blocked"));
    }
    if (isPublicPath(path) || isGatePath(path)) {
        const QString target = remembered.location.value_or(QStringLiteral("/"));
        remembered.justUsed = remembered.location;
        remembered.location.reset();
        return target == location ? std::nullopt : std::optional<QString>(target);
    }
    return std::nullopt;
}

const cells::Cell<std::shared_ptr<ui::Router>> routerProvider(
    "routerProvider", [](cells::Ref& ref) {
        auto router = std::make_shared<ui::Router>();
        cells::Scope* scope = &ref.scope();
        auto remembered = std::make_shared<RememberedLink>();
        router->setRedirect([scope, remembered](const QString& location) {
            return redirectFor(scope->read(sessionProvider), location, *remembered);
        });
        router->addRoute(QStringLiteral("/splash"),
                         [](const ui::RouteState&) { return splashPage(); });
        // The session is the refresh trigger: every change re-runs the redirect.
        std::weak_ptr<ui::Router> weak = router;
        ref.listen<StaffSession>(sessionProvider, [weak](const StaffSession&) {
            if (auto r = weak.lock()) {
                r->refresh();
            }
        });
        return router;
    });

}  // namespace zuvo
