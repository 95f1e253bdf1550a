#pragma once

#include <QPoint>
#include <QSize>

namespace zuvo::host {

inline constexpr QPoint kWindowOrigin{10, 10};
inline constexpr QSize kWindowSize{1366, 820};
inline constexpr int kBaseDpi = 96;

struct PhysicalPlacement {
    QPoint origin;
    QSize size;
    friend bool operator==(const PhysicalPlacement&, const PhysicalPlacement&) = default;
};

// Logical (96-dpi) origin and size on a monitor of `dpi`, truncated to whole pixels the way the
// window system does it: 1366 at 120 dpi is 1707, not 1708.
PhysicalPlacement scaleToDpi(QPoint origin, QSize size, int dpi);

}  // namespace zuvo::host
