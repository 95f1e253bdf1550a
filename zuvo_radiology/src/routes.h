#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "cells/scope.h"
#include "router/router.h"
#include "staff_session.h"

namespace zuvo {

// The first location asked for while it could not be shown, opened after sign-in. Memory only.
struct RememberedLink {
    std::optional<QString> location;
    // The link just handed out: arriving there must not remember it again, or it would be
    // opened once more at the next sign-in.
    std::optional<QString> justUsed;
};

bool isPublicPath(const QString& path);
bool isGatePath(const QString& path);

// Where the session sends a location; none to stay there.
std::optional<QString> redirectFor(const StaffSession& session, const QString& location,
                                   RememberedLink& remembered);

// The router with this application's routes, re-running its redirect on every session change.
extern const cells::Cell<std::shared_ptr<ui::Router>> routerProvider;

}  // namespace zuvo
