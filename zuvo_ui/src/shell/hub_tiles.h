#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <vector>

#include "models/models.h"

namespace zuvo::ui {

// One entry of the settings hub. target is a router path ("/staff") or, for screens opened
// directly, a name ("screen:payroll").
struct HubTile {
    QString group;
    QString title;
    QString subtitle;
    QString icon;
    QColor iconColor;  // invalid: the default colour
    QString target;
};

// The tiles the membership may see, in hub order. available tells whether a tile's screen exists
// in this build; tiles whose screens do not exist yet are left out.
std::vector<HubTile> hubTilesFor(const Membership& m,
                                 const std::function<bool(const QString& target)>& available);

}  // namespace zuvo::ui
