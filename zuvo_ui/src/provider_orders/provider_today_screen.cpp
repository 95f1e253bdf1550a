/*
 * Builds a provider's today page: a wrapping row of dashboard figure tiles above three order
 * sections for new orders, today's visits and orders in progress. The constructor lays out every
 * widget first, then registers provider watches whose callbacks push each async value into its
 * AsyncView and, once data is present, into an OrderList or the tile row. Visits and in-progress
 * orders share one active-orders provider. Refresh invalidates the order providers, then awaits an
 * optional owner callback.
 */
#include "provider_orders/provider_today_screen.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "clock.h"
#include "format.h"
#include "kit/assets.h"
#include "kit/flow_layout.h"
#include "kit/layout.h"
#include "kit/theme.h"
#include "kit/views.h"
#include "kit/watch.h"
#include "provider_orders/order_list.h"

namespace zuvo::ui {

namespace {

// Tint of the commission tile, the only tile not coloured from the theme palette.
const QColor kViolet(0x7B, 0x5C, 0xD6);

// Builds one fixed 200-pixel card with a round tinted icon badge beside the value in larger bold
// text above its label; the fixed width keeps every tile the same size.
QWidget* statTile(const QString& iconName, const QColor& color, const QString& value,
                  const QString& label) {
    QFrame* tile = card();
    tile->setObjectName(QStringLiteral("statTile"));
    tile->setFixedWidth(200);
    auto* row = new QHBoxLayout(tile);
    auto* badge = new QLabel;
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(iconPixmap(iconName, color, 24));
    badge->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 22px;").arg(rgba(color, 0.12)));
    row->addWidget(badge);
    auto* texts = new QVBoxLayout;
    QLabel* v = text(value, 1.4, QFont::Bold);
    v->setObjectName(QStringLiteral("statValue"));
    QLabel* l = text(label, 0.85);
    l->setObjectName(QStringLiteral("statLabel"));
    texts->addWidget(v);
    texts->addWidget(l);
    row->addLayout(texts, 1);
    return tile;
}

// Appends a titled section to the column and wraps the list in an AsyncView whose retry action is
// the given callback; the caller keeps the view to feed it values later.
AsyncView* section(QVBoxLayout* column, const QString& title, OrderList* list,
                   std::function<void()> retry) {
    column->addWidget(new SectionTitle(title, 0));
    auto* view = new AsyncView(list, std::move(retry));
    view->setMinimumHeight(60);
    column->addWidget(view);
    return view;
}

}  // namespace

ProviderTodayScreen::ProviderTodayScreen(cells::Scope& scope, Router& router, OrdersContext context,
                                         QString title, bool showCommission,
                                         std::function<QCoro::Task<void>()> onRefresh,
                                         QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      context_(std::move(context)),
      showCommission_(showCommission),
      onRefresh_(std::move(onRefresh)) {
    setObjectName(QStringLiteral("todayScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    bar_ = new AppBar(title);
    // The lambda drops the task refresh() returns; QCoro tasks start eagerly, so the refresh still
    // runs.
    bar_->addAction(refreshButton(this, [this] { refresh(); }));
    outer->addWidget(bar_);
    const ScrollPage page = scrollPage(900);
    outer->addWidget(page.page, 1);
    QVBoxLayout* column = page.column;

    QLabel* date = muted(Fmt::day(Clock::now()));
    date->setObjectName(QStringLiteral("todayDate"));
    column->addWidget(date);

    tiles_ = new QWidget;
    new FlowLayout(tiles_, 12);
    // Retrying invalidates the dashboard provider so that the watch below receives a fresh value.
    figures_ = new AsyncView(
        tiles_, [this] { scope_.invalidate(providerDashboardProvider(context_.provider)); });
    figures_->setMinimumHeight(90);
    column->addWidget(figures_);

    fresh_ = new OrderList(router, QStringLiteral("لا توجد طلبات جديدة. سنُعلمك بصوت فور وصول طلب."),
                           OrderList::Empty::card);
    visits_ = new OrderList(router, QStringLiteral("لا توجد زيارات محددة اليوم."),
                            OrderList::Empty::card);
    active_ =
        new OrderList(router, QStringLiteral("لا توجد طلبات جارية الآن."), OrderList::Empty::card);
    const auto freshKey = OrdersKey{OrderGroup::fresh, context_.orders};
    const auto activeKey = OrdersKey{OrderGroup::active, context_.orders};
    freshView_ = section(column, QStringLiteral("طلبات جديدة بانتظار تسعيرك"), fresh_,
                         [this, freshKey] { scope_.invalidate(providerOrdersProvider(freshKey)); });
    // Visits have no provider of their own: they are filtered from the active orders, so retrying
    // this section reloads the active list.
    visitsView_ = section(column, QStringLiteral("زيارات اليوم"), visits_, [this, activeKey] {
        scope_.invalidate(providerOrdersProvider(activeKey));
    });
    activeView_ = section(column, QStringLiteral("طلبات جارية"), active_, [this, activeKey] {
        scope_.invalidate(providerOrdersProvider(activeKey));
    });
    column->addStretch();

    using Orders = cells::AsyncValue<std::vector<Order>>;
    // The watches come after every view and list exists, since their callbacks dereference those
    // members.
    watch<cells::AsyncValue<ProviderDashboard>>(
        this, scope_, providerDashboardProvider(context_.provider),
        [this](const cells::AsyncValue<ProviderDashboard>& v) {
            figures_->setValue<ProviderDashboard>(
                v, [this](const ProviderDashboard& d) { showFigures(d); },
                QStringLiteral("تعذّر تحميل الأرقام."));
        });
    watch<Orders>(this, scope_, providerOrdersProvider(freshKey), [this](const Orders& v) {
        freshView_->setValue<std::vector<Order>>(v,
                                                 [this](const auto& o) { fresh_->setOrders(o); });
    });
    // One active-orders value updates two sections; Clock::now() is read on each update, so the
    // visits filter uses the date when the data arrives, not when the screen was built.
    watch<Orders>(this, scope_, providerOrdersProvider(activeKey), [this](const Orders& v) {
        visitsView_->setValue<std::vector<Order>>(
            v, [this](const auto& o) { visits_->setOrders(todaysVisits(o, Clock::now().date())); });
        activeView_->setValue<std::vector<Order>>(v,
                                                  [this](const auto& o) { active_->setOrders(o); });
    });
}

// Keeps orders with a scheduled time on today's local date, sorted by that time: orders at 14:00
// today, 09:00 today, 10:00 tomorrow and one unscheduled give the 09:00 and 14:00 orders.
std::vector<Order> ProviderTodayScreen::todaysVisits(const std::vector<Order>& active,
                                                     const QDate& today) {
    std::vector<Order> out;
    for (const Order& o : active) {
        if (o.scheduledFor && o.scheduledFor->toLocalTime().date() == today) {
            out.push_back(o);
        }
    }
    // Every order left has scheduledFor set, so the dereference has a value; the stable sort keeps
    // input order for equal times.
    std::stable_sort(out.begin(), out.end(), [](const Order& a, const Order& b) {
        return *a.scheduledFor < *b.scheduledFor;
    });
    return out;
}

void ProviderTodayScreen::setTitle(const QString& title) {
    bar_->setTitle(title);
}

// Called with each dashboard value: discards the previous tiles and builds a new set from d.
void ProviderTodayScreen::showFigures(const ProviderDashboard& d) {
    auto* layout = tiles_->layout();
    // takeAt(0) until null empties the layout; tiles are hidden at once because deleteLater frees
    // them only later, and deleting the item frees the layout entry, not the widget.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Chooses the singular text only for exactly one; 0 and 2 both get the plural form.
    auto count = [](qint64 n, const char* one, const char* many) {
        return QString::fromUtf8(n == 1 ? one : many);
    };
    layout->addWidget(statTile(QStringLiteral("mark_email_unread"), colors::amber,
                               Fmt::n(double(d.ordersPending)),
                               count(d.ordersPending, "طلب جديد", "طلبات جديدة")));
    layout->addWidget(statTile(QStringLiteral("inventory_2"), colors::blue,
                               Fmt::n(double(d.ordersInProgress)),
                               count(d.ordersInProgress, "طلب جاري", "طلبات جارية")));
    layout->addWidget(statTile(QStringLiteral("task_alt"), colors::green,
                               Fmt::n(double(d.ordersCompletedToday)),
                               count(d.ordersCompletedToday, "طلب اكتمل اليوم", "اكتملت اليوم")));
    layout->addWidget(statTile(QStringLiteral("payments"), colors::navy, Fmt::money(d.revenueToday),
                               QStringLiteral("إيراد اليوم")));
    if (showCommission_) {
        layout->addWidget(statTile(QStringLiteral("account_balance_wallet"), kViolet,
                                   Fmt::money(d.commissionUnsettled),
                                   QStringLiteral("عمولة المنصة المستحقة")));
    }
}

// Order providers are invalidated before awaiting, so the lists reload with no callback or a
// failing one. The callback is copied into the coroutine frame, so it stays callable while
// awaited.
QCoro::Task<void> ProviderTodayScreen::refresh() {
    refreshProviderOrders(scope_);
    auto action = onRefresh_;
    if (action) {
        try {
            co_await action();
        } catch (...) {
            // The figures and lists reload regardless; a failed session refresh says nothing.
        }
    }
}

}  // namespace zuvo::ui
