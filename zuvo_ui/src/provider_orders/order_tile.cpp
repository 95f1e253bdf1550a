/*
 * Builds the compact widgets that stand for one order in a list: a coloured status pill and a
 * clickable tile. The tile reads everything it shows from the Order at construction: patient, code
 * and date, summary, fulfilment, schedule, total, and a countdown. It keeps only the id and the
 * Router afterwards. Nothing updates after construction, so a changed order needs a new tile. A
 * left click released inside the tile, or Return/Enter/Space while it has focus, pushes that
 * order's route.
 */
#include "provider_orders/order_tile.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "format.h"
#include "kit/assets.h"
#include "kit/layout.h"
#include "kit/theme.h"
#include "kit/views.h"
#include "router/router.h"

namespace zuvo::ui {

namespace {
// Colour for the calendar badge next to a scheduled visit time.
const QColor kViolet(0x7B, 0x5C, 0xD6);
}

OrderStatusChip::OrderStatusChip(const Order& order, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("statusChip"));
    // Text colour comes from the status; the background is the same colour at 12% alpha, so the
    // pill is a light tint of its own text colour.
    const QColor color(orderStatusColor(order.status));
    setText(Fmt::orderStatus(order.status, order.fulfilment, order.isLab(),
                             order.type == FacilityType::radiology));
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 11px;"
                                 " padding: 3px 10px; font-weight: 600; font-size: 12pt; }")
                      .arg(color.name(), rgba(color, 0.12)));
    // Maximum width lets the pill shrink to its text instead of stretching across the row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// Keeps only the id and a router reference; the Router must outlive the tile, since open() uses it
// on every click or key press.
OrderTile::OrderTile(const Order& order, Router& router, QWidget* parent)
    : QFrame(parent), id_(order.id), router_(router) {
    setObjectName(QStringLiteral("orderTile"));
    // The dynamic "card" property lets the application style sheet style the tile as a card.
    setProperty("card", true);
    setCursor(Qt::PointingHandCursor);
    // StrongFocus lets the tile take focus by Tab or click, which keyPressEvent needs for keyboard
    // activation.
    setFocusPolicy(Qt::StrongFocus);
    // Pending orders get an amber border so they stand out in the list.
    if (order.status == QLatin1String("pending")) {
        setStyleSheet(
            QStringLiteral("QFrame#orderTile { border: 1.5px solid %1; border-radius: 12px; }")
                .arg(colors::amber.name()));
    }
    const OrderWording wording = OrderWording::of(order.type);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    auto* who = new QVBoxLayout;
    // With no patient record, a fixed placeholder name is shown instead.
    QLabel* name =
        text(order.patient ? order.patient->name : QStringLiteral("مريض"), 1.0, QFont::Bold);
    name->setObjectName(QStringLiteral("patientName"));
    who->addWidget(name);
    // The summary line is skipped when there is no patient or the summary is empty.
    if (order.patient && !order.patient->summary().isEmpty()) {
        who->addWidget(text(order.patient->summary()));
    }
    // A right-to-left mark keeps the line right-aligned although it starts with the Latin code.
    QLabel* meta =
        muted(QChar(0x200F) + order.code + QStringLiteral(" · ") + Fmt::dateTime(order.createdAt));
    meta->setObjectName(QStringLiteral("orderMeta"));
    who->addWidget(meta);
    // Stretch factor 1 gives the name column the spare width and keeps the chip at its natural
    // size.
    top->addLayout(who, 1);
    top->addWidget(new OrderStatusChip(order), 0, Qt::AlignTop);
    layout->addLayout(top);

    QLabel* summary = new QLabel(wording.summary(order));
    summary->setObjectName(QStringLiteral("orderSummary"));
    summary->setWordWrap(true);
    // Caps the summary at two text lines plus 2px. For example, a 20px line spacing gives a 42px
    // maximum, and longer wrapped text is cut off.
    summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 2 + 2);
    layout->addWidget(summary);

    auto* row = new QHBoxLayout;
    // Pickup and branch visits show a storefront badge; delivery and home visits show a vehicle
    // badge.
    const bool atFacility = order.fulfilment == QLatin1String("pickup") ||
                            order.fulfilment == QLatin1String("branch_visit");
    row->addWidget(
        iconBadge(atFacility ? QStringLiteral("storefront") : QStringLiteral("local_shipping"),
                  QColor(wording.accent()), 18));
    row->addWidget(
        new QLabel(Fmt::fulfilment(order.fulfilment, order.type == FacilityType::radiology)));
    const bool visit = order.fulfilment == QLatin1String("home_visit") ||
                       order.fulfilment == QLatin1String("branch_visit");
    // A schedule is only shown for visit fulfilments, and only when a time is set.
    if (visit && order.scheduledFor) {
        row->addSpacing(8);
        row->addWidget(iconBadge(QStringLiteral("calendar_month"), kViolet, 18));
        QLabel* when = text(Fmt::dateTime(*order.scheduledFor), 1.0, QFont::DemiBold);
        when->setObjectName(QStringLiteral("scheduledFor"));
        row->addWidget(when);
    }
    row->addStretch();
    // The total is hidden once the order is final, and also when no total has been set.
    if (order.total && !order.isFinal()) {
        QLabel* total = text(Fmt::money(*order.total), 1.0, QFont::Bold);
        total->setObjectName(QStringLiteral("orderTotal"));
        row->addWidget(total);
    }
    layout->addLayout(row);

    CountdownText* countdown = nullptr;
    // Pending with a respond-by time takes precedence. A quote expiry countdown is only considered
    // when that branch does not apply.
    if (order.status == QLatin1String("pending") && order.respondBy) {
        countdown = new CountdownText(*order.respondBy, QStringLiteral("مهلة التسعير:"),
                                      QStringLiteral("انتهت المهلة، سيُلغى تلقائيًا"));
        countdown->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 600;").arg(colors::amber.name()));
    } else if (order.isQuoted() && order.quoteExpiresAt) {
        countdown = new CountdownText(*order.quoteExpiresAt, QStringLiteral("العرض صالح لـ"),
                                      QStringLiteral("العرض انتهى"));
        countdown->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 600;").arg(colors::coral.name()));
    }
    if (countdown) {
        countdown->setObjectName(QStringLiteral("countdown"));
        layout->addWidget(countdown);
    }
}

// Route is "/orders/<id>"; for id 42 it pushes "/orders/42".
void OrderTile::open() {
    router_.push(QStringLiteral("/orders/%1").arg(id_));
}

void OrderTile::mouseReleaseEvent(QMouseEvent* e) {
    // Requires the release to land inside the tile, so pressing and then dragging off the tile
    // does not open it. Other buttons fall through to QFrame.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos())) {
        open();
        return;
    }
    QFrame::mouseReleaseEvent(e);
}

void OrderTile::keyPressEvent(QKeyEvent* e) {
    // Return, Enter and Space open the order. Other keys go to QFrame, so focus navigation keeps
    // working.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        open();
        return;
    }
    QFrame::keyPressEvent(e);
}

}  // namespace zuvo::ui
