#include "window_metrics.h"

namespace zuvo::host {

namespace {
// Integer arithmetic: truncation toward zero without floating-point error.
int scaled(int value, int dpi) {
    return static_cast<int>(qint64(value) * dpi / kBaseDpi);
}
}  // namespace

PhysicalPlacement scaleToDpi(QPoint origin, QSize size, int dpi) {
    if (dpi <= 0) {
        dpi = kBaseDpi;
    }
    return {QPoint(scaled(origin.x(), dpi), scaled(origin.y(), dpi)),
            QSize(scaled(size.width(), dpi), scaled(size.height(), dpi))};
}

}  // namespace zuvo::host
