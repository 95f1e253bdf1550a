/*
 * Shows a list of orders as one OrderTile per order, or a single placeholder when the list is
 * empty. Each setOrders call replaces the whole contents, and tileCount reports how many of the
 * current children are real tiles.
 */
#include "provider_orders/order_list.h"

#include <QVBoxLayout>

#include "kit/layout.h"
#include "kit/views.h"
#include "provider_orders/order_tile.h"

namespace zuvo::ui {

OrderList::OrderList(Router& router, QString emptyText, Empty empty, QWidget* parent)
    : QWidget(parent),
      router_(router),
      emptyText_(std::move(emptyText)),
      empty_(empty),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
}

void OrderList::setOrders(const std::vector<Order>& orders) {
    // Clears the old children first. The widget is hidden at once, but deletion is deferred to the
    // event loop. Deleting the item only frees the layout wrapper, not the widget.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (orders.empty()) {
        // Empty::state shows an icon and text; any other value shows a muted card with the same
        // text.
        if (empty_ == Empty::state) {
            layout_->addWidget(new EmptyState(QStringLiteral("inbox"), emptyText_));
        } else {
            QFrame* box = card();
            box->setObjectName(QStringLiteral("emptyCard"));
            auto* l = new QVBoxLayout(box);
            l->addWidget(muted(emptyText_));
            layout_->addWidget(box);
        }
        return;
    }
    for (const Order& o : orders) {
        layout_->addWidget(new OrderTile(o, router_));
    }
}

// Counts only OrderTile children, so the empty-state or empty card placeholder gives 0.
int OrderList::tileCount() const {
    int n = 0;
    for (int i = 0; i < layout_->count(); ++i) {
        if (qobject_cast<OrderTile*>(layout_->itemAt(i)->widget())) {
            ++n;
        }
    }
    return n;
}

}  // namespace zuvo::ui
