/*
 * Shows one provider order in full and the actions available at its current status. The
 * constructor builds a fixed frame (app bar, a scroll area wrapped in AsyncView, a hidden action
 * strip) and watches two cells: the order and the facility's couriers. Every order value, or
 * courier change once an order exists, goes through show(). show() stores the order in order_,
 * rebuilds the whole scroll body, restores the scroll position, then calls buildActions. Button
 * handlers start the reject, advance, cancel and assignCourier coroutines. Each posts to the
 * server and calls refreshProviderOrders on the scope, and handlers read order_ at click time
 * rather than a copy taken at build time.
 */
#include "provider_orders/provider_order_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "clock.h"
#include "format.h"
#include "kit/assets.h"
#include "kit/dialogs.h"
#include "kit/flow_layout.h"
#include "kit/helpers.h"
#include "kit/layout.h"
#include "kit/messages.h"
#include "kit/theme.h"
#include "kit/views.h"
#include "kit/watch.h"
#include "models/order_texts.h"
#include "provider_orders/order_tile.h"
#include "provider_orders/result_upload_sheet.h"
#include "providers.h"
#include "router/router.h"
#include "screen_helpers.h"

namespace zuvo::ui {

namespace {

// Colour for non-radiology upload buttons.
const QColor kViolet(0x7B, 0x5C, 0xD6);

// Adds an optional section heading and then a card to the column, and returns the card so the
// caller can give it a layout. An empty title adds no heading.
QFrame* section(QVBoxLayout* column, const QString& title) {
    if (!title.isEmpty()) {
        column->addWidget(new SectionTitle(title, 0));
    }
    QFrame* box = card();
    column->addWidget(box);
    return box;
}

// Icon stays top-aligned beside multi-line content, and the content takes all spare width through
// stretch factor 1.
QHBoxLayout* iconRow(QBoxLayout* into, const QString& iconName, const QColor& color,
                     QWidget* content) {
    auto* row = new QHBoxLayout;
    row->addWidget(iconBadge(iconName, color, 20), 0, Qt::AlignTop);
    row->addWidget(content, 1);
    into->addLayout(row);
    return row;
}

// A missing key gives an empty string, so callers treat absent and empty fields the same way and
// skip both.
QString textOf(const json::Object& o, const char* key) {
    const json::Value* v = json::find(o, key);
    return v ? json::textForm(*v) : QString();
}

// A card that acts on a click.
class EntryCard final : public QFrame {
  public:
    explicit EntryCard(std::function<void()> onClick) : onClick_(std::move(onClick)) {
        setProperty("card", true);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    // Only a left-button release inside the card runs the callback. The base handler is never
    // called, so other releases are simply dropped.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->pos())) {
            onClick_();
        }
    }

  private:
    std::function<void()> onClick_;
};

// Accepted, preparing and dispatched are the in-progress states. They gate the cancel button, the
// courier picker, the results section and the advance button.
bool isWorking(const Order& o) {
    return o.status == QLatin1String("accepted") || o.status == QLatin1String("preparing") ||
           o.status == QLatin1String("dispatched");
}

}  // namespace

// The extraCard and imaging callbacks are optional; show() checks each before use.
ProviderOrderScreen::ProviderOrderScreen(cells::Scope& scope, Router& router, OrdersContext context,
                                         qint64 orderId, ExtraCard extraCard, ImagingAction imaging,
                                         QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      router_(router),
      context_(std::move(context)),
      id_(orderId),
      extraCard_(std::move(extraCard)),
      imaging_(std::move(imaging)) {
    setObjectName(QStringLiteral("orderScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new AppBar(QStringLiteral("تفاصيل الطلب"));
    bar->addLeading(navigationButton(router_));
    // The key is built once and captured by value, so the refresh button and the AsyncView retry
    // both invalidate the same order cell.
    const OrderKey key{id_, context_.orders};
    bar->addAction(
        refreshButton(this, [this, key] { scope_.invalidate(providerOrderProvider(key)); }));
    outer->addWidget(bar);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    view_ = new AsyncView(scroll_, [this, key] { scope_.invalidate(providerOrderProvider(key)); });
    outer->addWidget(view_, 1);
    // The action strip sits outside the scroll area, so its buttons stay visible while the body
    // scrolls. It stays hidden until buildActions adds something.
    actions_ = new QWidget;
    actions_->setObjectName(QStringLiteral("actionArea"));
    actions_->setMaximumWidth(700);
    actionsLayout_ = new QVBoxLayout(actions_);
    actionsLayout_->setContentsMargins(16, 8, 16, 12);
    actions_->hide();
    outer->addWidget(actions_, 0, Qt::AlignHCenter);

    watch<cells::AsyncValue<Order>>(
        this, scope_, providerOrderProvider(key), [this](const cells::AsyncValue<Order>& v) {
            // AsyncView handles loading and error states itself and calls show() only when an
            // order value is present.
            view_->setValue<Order>(v, [this](const Order& o) { show(o); });
        });
    watch<cells::AsyncValue<json::Object>>(
        this, scope_, _couriersProvider(context_.orders->facilityId()),
        [this](const cells::AsyncValue<json::Object>& v) {
            // With fresh data (value present, not loading), a copy is stored. While a reload is in
            // flight (value present, loading), the previous list is kept, so the picker does not
            // vanish. With no value, couriers_ is cleared and the picker is omitted.
            couriers_ = v.value() && !v.isLoading() ? std::optional<json::Object>(*v.value())
                                                    : (v.value() ? couriers_ : std::nullopt);
            // Rebuilds with the last order so the picker follows courier changes. Before the first
            // order arrives there is nothing to rebuild.
            if (order_) {
                show(*order_);
            }
        });
}

void ProviderOrderScreen::show(const Order& o) {
    // Stored first so that button lambdas and the courier watcher always see the order this body
    // was built from.
    order_ = o;
    const OrderWording wording = OrderWording::of(FacilityType::radiology);
    const QColor accent(OrderWording::of(o.type).accent());
    // Read before the body is replaced and restored at the end, so a rebuild after a refresh does
    // not jump back to the top.
    const int keepScroll = scroll_->verticalScrollBar()->value();
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget;
    auto* row = new QHBoxLayout(body_);
    auto* content = new QWidget;
    // The content column is capped at 700px and centred by equal stretches on both sides.
    content->setMaximumWidth(700);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);
    row->addStretch();
    row->addWidget(content, 1);
    row->addStretch();

    // 1. Header.
    {
        QFrame* box = section(column, QString());
        box->setObjectName(QStringLiteral("headerCard"));
        auto* l = new QVBoxLayout(box);
        auto* top = new QHBoxLayout;
        QLabel* title = text(QStringLiteral("طلب ") + o.code, 1.15, QFont::Bold);
        title->setObjectName(QStringLiteral("orderTitle"));
        top->addWidget(title, 1);
        top->addWidget(new OrderStatusChip(o));
        l->addLayout(top);
        l->addWidget(muted(Fmt::dateTime(o.createdAt)));
        // As on the tile, a pending respond-by countdown takes precedence over a quote expiry
        // countdown; at most one is shown.
        if (o.status == QLatin1String("pending") && o.respondBy) {
            auto* c = new CountdownText(*o.respondBy, QStringLiteral("مهلة التسعير:"),
                                        QStringLiteral("انتهت المهلة، سيُلغى تلقائيًا"));
            c->setStyleSheet(
                QStringLiteral("color: %1; font-weight: 600;").arg(colors::amber.name()));
            l->addWidget(c);
        } else if (o.isQuoted() && o.quoteExpiresAt) {
            auto* c = new CountdownText(*o.quoteExpiresAt, QStringLiteral("العرض صالح لـ"),
                                        QStringLiteral("العرض انتهى"));
            c->setStyleSheet(
                QStringLiteral("color: %1; font-weight: 600;").arg(colors::coral.name()));
            l->addWidget(c);
        }
    }
    // 2. Closed note.
    if (const auto note = closedNote(o)) {
        QFrame* box = card(nullptr, colors::red, 0.08);
        box->setObjectName(QStringLiteral("closedNote"));
        auto* l = new QVBoxLayout(box);
        QLabel* label = text(*note);
        label->setObjectName(QStringLiteral("closedNoteText"));
        l->addWidget(label);
        column->addWidget(box);
    }
    // 3. Patient.
    {
        QFrame* box = section(column, QStringLiteral("المريض"));
        auto* l = new QVBoxLayout(box);
        auto* who = new QVBoxLayout;
        QLabel* name = text(o.patient ? o.patient->name : QStringLiteral("مريض"), 1.0, QFont::Bold);
        name->setObjectName(QStringLiteral("patientName"));
        who->addWidget(name);
        if (o.patient && !o.patient->summary().isEmpty()) {
            who->addWidget(muted(o.patient->summary()));
        }
        auto* whoBox = new QWidget;
        whoBox->setLayout(who);
        iconRow(l, QStringLiteral("person"), colors::teal, whoBox);
        // The phone block only appears for a non-empty number. It is forced left-to-right so the
        // digits keep their order inside the right-to-left layout.
        if (o.contactPhone && !o.contactPhone->isEmpty()) {
            auto* phoneBox = new QWidget;
            auto* pl = new QHBoxLayout(phoneBox);
            pl->setContentsMargins(0, 0, 0, 0);
            auto* texts = new QVBoxLayout;
            texts->addWidget(muted(QStringLiteral("موبايل المريض")));
            QLabel* number = new QLabel(*o.contactPhone);
            number->setObjectName(QStringLiteral("patientPhone"));
            number->setTextInteractionFlags(Qt::TextSelectableByMouse);
            number->setLayoutDirection(Qt::LeftToRight);
            texts->addWidget(number);
            pl->addLayout(texts, 1);
            auto* copy = new QToolButton;
            copy->setObjectName(QStringLiteral("copyPhone"));
            copy->setIcon(icon(QStringLiteral("content_copy"), accent, 20));
            copy->setToolTip(QStringLiteral("نسخ"));
            // The number is captured by value, so the copy button copies the number shown even
            // after order_ changes.
            const QString phone = *o.contactPhone;
            connect(copy, &QToolButton::clicked, this, [this, phone] {
                QApplication::clipboard()->setText(phone);
                showInfo(this, QStringLiteral("تم نسخ الرقم."));
            });
            pl->addWidget(copy);
            iconRow(l, QStringLiteral("phone"), accent, phoneBox);
        }
    }
    // 4. Electronic request.
    if (o.prescription) {
        const json::Object& p = *o.prescription;
        // The heading depends on the facility type: radiology, lab, or anything else as a
        // prescription.
        const QString title = o.type == FacilityType::radiology
                                  ? QStringLiteral("طلب أشعة إلكتروني")
                              : o.type == FacilityType::lab ? QStringLiteral("طلب تحاليل إلكتروني")
                                                            : QStringLiteral("وصفة إلكترونية");
        column->addWidget(new SectionTitle(title, 0));
        QFrame* box = card(nullptr, colors::green, 0.08);
        box->setObjectName(QStringLiteral("prescriptionCard"));
        auto* l = new QVBoxLayout(box);
        QStringList head, meta;
        // Only present fields are joined. For example, a doctor and a clinic give "doctor ·
        // clinic", while a doctor alone gives just the doctor's name.
        for (const char* k : {"doctor", "clinic"}) {
            if (!textOf(p, k).isEmpty()) {
                head << textOf(p, k);
            }
        }
        for (const char* k : {"code", "date"}) {
            if (!textOf(p, k).isEmpty()) {
                meta << textOf(p, k);
            }
        }
        iconRow(l, QStringLiteral("verified"), colors::green,
                text(head.join(QStringLiteral(" · ")), 1.0, QFont::Bold));
        l->addWidget(text(meta.join(QStringLiteral(" · ")), 0.85));
        l->addWidget(divider());
        // Non-object entries in "items" are skipped. Each remaining entry becomes one bullet of
        // its present fields joined by " - ", such as "name - dose - duration".
        if (const json::Array* items = json::array(p, "items")) {
            for (const json::Value& item : *items) {
                if (!item.is_object()) {
                    continue;
                }
                QStringList parts;
                for (const char* k : {"name", "dose", "frequency", "duration", "instructions"}) {
                    if (!textOf(item.get_object(), k).isEmpty()) {
                        parts << textOf(item.get_object(), k);
                    }
                }
                l->addWidget(new QLabel(QStringLiteral("• ") + parts.join(QStringLiteral(" - "))));
            }
        }
        if (!textOf(p, "notes").isEmpty()) {
            l->addWidget(text(QStringLiteral("ملاحظات: ") + textOf(p, "notes")));
        }
        column->addWidget(box);
    }
    // 5. The request.
    {
        QFrame* box = section(column, QStringLiteral("الطلب"));
        box->setObjectName(QStringLiteral("requestCard"));
        auto* l = new QVBoxLayout(box);
        // Only attachments whose MIME type starts with "image/" are shown as photos. Attachments
        // with no MIME type are left out.
        std::vector<OrderAttachment> photos;
        for (const auto& a : o.attachments) {
            if (a.mime && a.mime->startsWith(QLatin1String("image/"))) {
                photos.push_back(a);
            }
        }
        if (!photos.empty()) {
            l->addWidget(muted(wording.photosTitle()));
            auto* wrap = new QWidget;
            auto* flow = new FlowLayout(wrap, 8);
            for (const auto& a : photos) {
                flow->addWidget(new AuthImage(scope_, a.id, 120));
            }
            l->addWidget(wrap);
        }
        // Lists the names of unpriced items; priced items appear in the quote card instead. For
        // example, items A (priced) and B (unpriced) give lines [B] and anyPriced true. When every
        // item is priced, or there are no items, the request line names are listed instead.
        QStringList lines;
        bool anyPriced = false;
        for (const auto& item : o.items) {
            if (item.unitPrice) {
                anyPriced = true;
            } else {
                lines << item.name;
            }
        }
        if (lines.isEmpty()) {
            for (const auto& line : o.requestItems) {
                lines << line.name;
            }
        }
        if (!lines.isEmpty()) {
            l->addWidget(muted(wording.itemsTitle()));
            for (const QString& name : lines) {
                iconRow(l, QStringLiteral("document_scanner"), colors::blue, new QLabel(name));
            }
        }
        // The "no items" hint shows only when there are no photos, no listed names and no priced
        // items.
        if (photos.empty() && lines.isEmpty() && !anyPriced) {
            l->addWidget(muted(QStringLiteral("الطلب بلا أصناف مكتوبة ولا صور. راجع الملاحظات.")));
        }
        // Notes made only of whitespace are not shown.
        if (o.notes && !o.notes->trimmed().isEmpty()) {
            l->addWidget(text(QStringLiteral("ملاحظات المريض: ") + *o.notes));
        }
    }
    // 6. The desk's card.
    if (extraCard_) {
        // The desk-specific callback may return nullptr to add nothing for this order.
        if (QWidget* extra = extraCard_(o)) {
            column->addWidget(extra);
        }
    }
    // 7. Prepaid.
    if (o.paidAmount > 0 || o.pendingAmount > 0) {
        QFrame* box = section(column, QString());
        box->setObjectName(QStringLiteral("prepaidCard"));
        auto* l = new QVBoxLayout(box);
        auto* texts = new QWidget;
        auto* tl = new QVBoxLayout(texts);
        tl->setContentsMargins(0, 0, 0, 0);
        tl->addWidget(text(QStringLiteral("الدفع المقدّم"), 1.0, QFont::DemiBold));
        QLabel* line = new QLabel(paymentLine(o.paidAmount, o.pendingAmount, o.total.value_or(0)));
        line->setObjectName(QStringLiteral("prepaidLine"));
        tl->addWidget(line);
        iconRow(l, QStringLiteral("payments"), colors::teal, texts);
    }
    // 8. The quote.
    const bool anyPriced = std::any_of(o.items.begin(), o.items.end(),
                                       [](const OrderItem& i) { return i.unitPrice.has_value(); });
    if (anyPriced) {
        QFrame* box = section(column, QStringLiteral("عرض السعر"));
        box->setObjectName(QStringLiteral("quoteCard"));
        auto* l = new QVBoxLayout(box);
        for (const auto& item : o.items) {
            auto* r = new QHBoxLayout;
            QLabel* name = new QLabel(quoteRowText(item));
            // Unavailable items and items the patient removed are struck through and muted, and
            // their line total is left out.
            const bool struck = !item.available || item.removedByPatient;
            if (struck) {
                QFont f = name->font();
                f.setStrikeOut(true);
                name->setFont(f);
                name->setProperty("muted", true);
            }
            r->addWidget(name, 1);
            if (!struck) {
                r->addWidget(new QLabel(Fmt::money(item.lineTotal)));
            }
            l->addLayout(r);
        }
        l->addWidget(divider());
        // The fee row appears only when the order reports a delivery fee.
        if (o.hasDeliveryFee()) {
            auto* r = new QHBoxLayout;
            r->addWidget(new QLabel(wording.feeLabel()), 1);
            r->addWidget(new QLabel(Fmt::money(o.deliveryFee)));
            l->addLayout(r);
        }
        auto* totalRow = new QHBoxLayout;
        totalRow->addWidget(text(QStringLiteral("الإجمالي (نقدًا)"), 1.0, QFont::Bold), 1);
        // A missing total is shown as 0.
        QLabel* total = text(Fmt::money(o.total.value_or(0)), 1.0, QFont::Bold);
        total->setObjectName(QStringLiteral("quoteTotal"));
        totalRow->addWidget(total);
        l->addLayout(totalRow);
        if (o.providerNote && !o.providerNote->isEmpty()) {
            l->addWidget(muted(QStringLiteral("ملاحظتك: ") + *o.providerNote));
        }
    }
    // 9. Cancel.
    if (isWorking(o)) {
        auto* cancelButton = new QPushButton(icon(QStringLiteral("cancel"), colors::red, 20),
                                             QStringLiteral("إلغاء الطلب"));
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        cancelButton->setProperty("kind", "text");
        cancelButton->setProperty("danger", true);
        connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
        column->addWidget(cancelButton, 0, Qt::AlignLeading);
    }
    // 10. Contract.
    if (o.contract) {
        const json::Object& c = *o.contract;
        QFrame* box = section(column, QStringLiteral("التعاقد"));
        box->setObjectName(QStringLiteral("contractCard"));
        auto* l = new QVBoxLayout(box);
        // A missing contract status is passed to contractStatusText as an empty string.
        const QString status = contractStatusText(o.contractStatus().value_or(QString()));
        l->addWidget(text(textOf(c, "name") + QStringLiteral(" · ") + status, 1.0, QFont::Bold));
        QString member = QStringLiteral("رقم العضوية ") + textOf(c, "member_no");
        if (!textOf(c, "grade").isEmpty()) {
            member += QStringLiteral(" · ") + textOf(c, "grade");
        }
        l->addWidget(new QLabel(member));
        if (o.companyShare > 0) {
            l->addWidget(new QLabel(QStringLiteral("على التعاقد ") + Fmt::money(o.companyShare) +
                                    QStringLiteral(" · على المريض ") +
                                    Fmt::money(o.patientPays.value_or(0))));
        }
        if (!textOf(c, "note").isEmpty()) {
            l->addWidget(muted(textOf(c, "note")));
        }
        // The insurance card thumbnails are added to the column below the contract card, not
        // inside it.
        const auto cards = o.insuranceCards();
        if (!cards.empty()) {
            auto* wrap = new QWidget;
            auto* flow = new FlowLayout(wrap, 8);
            for (const auto& a : cards) {
                flow->addWidget(new AuthFileTile(scope_, a.id, a.mime.value_or(QString()), 90));
            }
            column->addWidget(wrap);
        }
    }
    // 11. The visit.
    {
        QFrame* box = section(column, QStringLiteral("الزيارة"));
        box->setObjectName(QStringLiteral("visitCard"));
        auto* l = new QVBoxLayout(box);
        // Delivery and home visits travel to the patient. Otherwise a hint names where the patient
        // comes: the pickup text for "pickup", and the lab text for any other fulfilment.
        const bool travelling = o.fulfilment == QLatin1String("delivery") ||
                                o.fulfilment == QLatin1String("home_visit");
        auto* how = new QWidget;
        auto* hl = new QVBoxLayout(how);
        hl->setContentsMargins(0, 0, 0, 0);
        hl->addWidget(new QLabel(Fmt::fulfilment(o.fulfilment, o.type == FacilityType::radiology)));
        if (!travelling) {
            hl->addWidget(muted(o.fulfilment == QLatin1String("pickup")
                                    ? QStringLiteral("سيأتي المريض للاستلام من الصيدلية")
                                    : QStringLiteral("سيأتي المريض إلى المعمل")));
        }
        iconRow(l, travelling ? QStringLiteral("local_shipping") : QStringLiteral("storefront"),
                colors::blue, how);
        if (o.scheduledFor) {
            auto* when = new QWidget;
            auto* wl = new QVBoxLayout(when);
            wl->setContentsMargins(0, 0, 0, 0);
            wl->addWidget(muted(QStringLiteral("الميعاد المطلوب")));
            wl->addWidget(new QLabel(Fmt::dateTime(*o.scheduledFor)));
            iconRow(l, QStringLiteral("calendar_month"), colors::blue, when);
        }
        // The address is shown only when someone travels and the address is non-empty. The
        // landmark line is optional.
        if (travelling && !o.fullAddress().isEmpty()) {
            auto* where = new QWidget;
            auto* al = new QVBoxLayout(where);
            al->setContentsMargins(0, 0, 0, 0);
            QLabel* address = text(o.fullAddress());
            address->setObjectName(QStringLiteral("fullAddress"));
            al->addWidget(address);
            if (const auto mark = o.landmark()) {
                al->addWidget(muted(QStringLiteral("علامة مميزة: ") + *mark));
            }
            iconRow(l, QStringLiteral("location_on"), colors::blue, where);
        }
        // Paid in full needs a positive total that paidAmount reaches. For example, total 200 with
        // 200 paid hides the payment row. A total of 0, or no total, always shows it.
        const bool paidInFull = o.total && *o.total > 0 && o.paidAmount >= *o.total;
        if (!paidInFull) {
            auto* pay = new QWidget;
            pay->setObjectName(QStringLiteral("visitPayment"));
            auto* pl = new QVBoxLayout(pay);
            pl->setContentsMargins(0, 0, 0, 0);
            pl->addWidget(muted(QStringLiteral("الدفع")));
            pl->addWidget(new QLabel(wording.payLine()));
            iconRow(l, QStringLiteral("payments"), colors::blue, pay);
        }
    }
    // 12. Courier.
    if ((o.fulfilment == QLatin1String("delivery") ||
         o.fulfilment == QLatin1String("home_visit")) &&
        isWorking(o) && couriers_) {
        if (QWidget* picker = courierPicker(o, *couriers_)) {
            column->addWidget(picker);
        }
    }
    // 13. Results.
    if (isWorking(o) || o.status == QLatin1String("completed")) {
        QFrame* box = section(column, QStringLiteral("النتيجة"));
        box->setObjectName(QStringLiteral("resultsCard"));
        auto* l = new QVBoxLayout(box);
        if (o.results.empty()) {
            QLabel* none = muted(o.status == QLatin1String("completed")
                                     ? QStringLiteral("اكتمل الطلب دون إرسال نتيجة للمريض.")
                                     : QStringLiteral("لم تُرسَل نتيجة للمريض بعد."));
            none->setObjectName(QStringLiteral("noResults"));
            l->addWidget(none);
        }
        for (const OrderResult& r : o.results) {
            auto* head = new QWidget;
            auto* hl = new QVBoxLayout(head);
            hl->setContentsMargins(0, 0, 0, 0);
            hl->addWidget(text(r.title, 1.0, QFont::Bold));
            if (!r.recordDate.isEmpty()) {
                // A record date that fails to parse is skipped silently, and the title is still
                // shown.
                if (auto d = parseIsoDateTime(r.recordDate)) {
                    hl->addWidget(muted(Fmt::day(*d)));
                }
            }
            iconRow(l, QStringLiteral("check_circle"), colors::green, head);
            auto* wrap = new QWidget;
            auto* flow = new FlowLayout(wrap, 8);
            for (const OrderAttachment& f : r.files) {
                // Images become 72px thumbnails. Other files become a text chip, with a " PDF"
                // suffix only for application/pdf.
                if (f.mime && f.mime->startsWith(QLatin1String("image/"))) {
                    flow->addWidget(new AuthImage(scope_, f.id, 72));
                } else {
                    auto* chip = new QLabel(QStringLiteral("ملف") +
                                            (f.mime == QStringLiteral("application/pdf")
                                                 ? QStringLiteral(" PDF")
                                                 : QString()));
                    chip->setObjectName(QStringLiteral("fileChip"));
                    chip->setStyleSheet(
                        QStringLiteral("QLabel { border: 1px solid %1; border-radius: 12px; "
                                       "padding: 4px 10px; }")
                            .arg(ZuvoTheme::colors(ZuvoTheme::current()).outlineVariant.name()));
                    flow->addWidget(chip);
                }
            }
            l->addWidget(wrap);
        }
        // Radiology uploads use blue; all other types use the violet above.
        const QColor uploadColor = o.type == FacilityType::radiology ? colors::blue : kViolet;
        auto* upload = new QPushButton(
            icon(QStringLiteral("upload_file"), uploadColor, 20),
            o.results.empty() ? QStringLiteral("رفع نتيجة") : QStringLiteral("رفع نتيجة أخرى"));
        upload->setObjectName(QStringLiteral("uploadButton"));
        upload->setProperty("kind", "outlined");
        upload->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(uploadColor.name()));
        // Reads order_ when clicked, so the sheet gets the latest order even if the body has been
        // rebuilt since.
        connect(upload, &QPushButton::clicked, this, [this] {
            if (order_) {
                showResultUploadSheet(this, scope_, context_, *order_);
            }
        });
        l->addWidget(upload);
        if (imaging_) {
            const qint64 id = o.id;
            // The id is captured so the imaging callback receives this order's id without reading
            // member state.
            auto* entry = new EntryCard([this, id] { imaging_(id); });
            entry->setObjectName(QStringLiteral("imagingEntry"));
            auto* el = new QHBoxLayout(entry);
            el->addWidget(iconBadge(QStringLiteral("document_scanner"), colors::blue, 24));
            auto* texts = new QVBoxLayout;
            texts->addWidget(text(wording.resultsToolTitle(), 1.0, QFont::DemiBold));
            texts->addWidget(muted(wording.resultsToolHint()));
            el->addLayout(texts, 1);
            el->addWidget(iconBadge(QStringLiteral("arrow_back"), colors::blue, 20));
            column->addWidget(entry);
        }
    }
    column->addStretch();
    // Installs the new body in the scroll area.
    scroll_->setWidget(body_);
    // QScrollBar clamps the restored value to the new range, so a shorter body simply ends up
    // scrolled to its bottom.
    scroll_->verticalScrollBar()->setValue(keepScroll);
    // The action strip is rebuilt last, from the same order, so it always matches the body.
    buildActions(o);
}

// Returns nullptr when "data" is missing or empty, and the caller then adds no card.
QWidget* ProviderOrderScreen::courierPicker(const Order& o, const json::Object& couriers) {
    const json::Array* rows = json::array(couriers, "data");
    if (!rows || rows->empty()) {
        return nullptr;
    }
    QFrame* box = card();
    box->setObjectName(QStringLiteral("courierCard"));
    auto* l = new QHBoxLayout(box);
    l->addWidget(iconBadge(QStringLiteral("local_shipping"), colors::blue, 22));
    l->addWidget(text(o.isLab() ? QStringLiteral("مندوب السحب") : QStringLiteral("المندوب"), 1.0,
                      QFont::DemiBold),
                 1);
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("courierPicker"));
    // Index 0 carries an invalid QVariant, which means "no courier"; choosing it sends a null
    // user_id.
    combo->addItem(QStringLiteral("ليس بعد"), QVariant());
    int selected = 0;
    for (const json::Value& row : *rows) {
        if (!row.is_object()) {
            continue;
        }
        // Rows with no user_id are still listed but carry an invalid QVariant, so choosing one
        // also sends null.
        const auto userId = _toInt(row.get_object(), "user_id");
        combo->addItem(textOf(row.get_object(), "name"),
                       userId ? QVariant::fromValue(*userId) : QVariant());
        // Preselects the order's current courier. For example, rows A (5) and B (7) with courierId
        // 7 fill indices 0 (none), 1 (A) and 2 (B), so selected becomes 2. With no match, index 0
        // stays selected.
        if (userId && o.courierId == userId) {
            selected = combo->count() - 1;
        }
    }
    combo->setCurrentIndex(selected);
    // activated fires only on user choice, not on the setCurrentIndex above, so building the
    // picker never posts an assignment.
    connect(combo, &QComboBox::activated, this, [this, combo](int index) {
        const QVariant v = combo->itemData(index);
        assignCourier(v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt);
    });
    l->addWidget(combo);
    return box;
}

void ProviderOrderScreen::buildActions(const Order& o) {
    // Clears the previous actions the same way as the body: hidden now, deleted later.
    while (QLayoutItem* item = actionsLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const OrderWording wording = OrderWording::of(FacilityType::radiology);
    auto centred = [this](const QString& s) {
        QLabel* l = muted(s);
        l->setObjectName(QStringLiteral("actionText"));
        l->setAlignment(Qt::AlignCenter);
        actionsLayout_->addWidget(l);
    };
    if (o.status == QLatin1String("pending")) {
        // Expiry is checked against the clock only when the strip is built. Nothing here rebuilds
        // it when the deadline passes, so the buttons stay until the next show().
        if (o.respondBy && *o.respondBy <= Clock::now()) {
            centred(QStringLiteral("انتهت المهلة، سيُلغى تلقائيًا"));
        } else {
            auto* row = new QWidget;
            auto* rl = new QHBoxLayout(row);
            rl->setContentsMargins(0, 0, 0, 0);
            auto* quote = new QPushButton(QStringLiteral("سعّر الطلب"));
            quote->setObjectName(QStringLiteral("quoteButton"));
            quote->setProperty("kind", "filled");
            quote->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; }").arg(colors::blue.name()));
            const qint64 id = o.id;
            // The quote button pushes "/orders/<id>/quote"; for id 42 that is "/orders/42/quote".
            connect(quote, &QPushButton::clicked, this,
                    [this, id] { router_.push(QStringLiteral("/orders/%1/quote").arg(id)); });
            auto* rejectButton = new QPushButton(QStringLiteral("رفض"));
            rejectButton->setObjectName(QStringLiteral("rejectButton"));
            rejectButton->setProperty("kind", "outlined");
            rejectButton->setStyleSheet(
                QStringLiteral("QPushButton { color: %1; border-color: %1; }")
                    .arg(colors::red.name()));
            connect(rejectButton, &QPushButton::clicked, this, [this] { reject(); });
            // Stretch factors 2 and 1 give the quote button two thirds of the row.
            rl->addWidget(quote, 2);
            rl->addWidget(rejectButton, 1);
            actionsLayout_->addWidget(row);
        }
    } else if (o.isQuoted()) {
        centred(QStringLiteral("أُرسِل العرض للمريض، بانتظار موافقته."));
    } else if (isWorking(o)) {
        // The advance button appears only when the wording gives a label for the next step.
        // BusyButton takes the coroutine returned by advance().
        if (const auto label = wording.nextLabel(o)) {
            auto* next = new BusyButton(
                *label, [this] { return advance(); }, colors::blue);
            next->setObjectName(QStringLiteral("advanceButton"));
            actionsLayout_->addWidget(next);
        }
    }
    // Statuses with no action, such as completed or cancelled, leave the strip empty and hidden.
    actions_->setVisible(actionsLayout_->count() > 0);
}

QCoro::Task<void> ProviderOrderScreen::reject() {
    // The screen can be destroyed while the dialog or request is waiting, so self is checked after
    // every await before touching the widget.
    QPointer<ProviderOrderScreen> self(this);
    const QString label = QStringLiteral("رفض الطلب");
    const QString hint = QStringLiteral("السبب (يصل إلى المريض)");
    const auto reason = co_await askForReason(this, label, hint, label, true);
    // A cancelled dialog, or a screen closed meanwhile, ends here without a request.
    if (!self || !reason) {
        co_return;
    }
    // The orders handle and the scope pointer are taken before awaiting, so the request and the
    // refresh do not go through this after it may be gone.
    auto orders = context_.orders;
    cells::Scope* scope = &scope_;
    try {
        co_await orders->reject(id_, *reason);
        if (self) {
            showInfo(self, QStringLiteral("تم رفض الطلب وإبلاغ المريض."));
        }
    } catch (...) {
        if (self) {
            showError(self, std::current_exception());
        }
    }
    // Runs on both success and failure, so the list and the screen reload either way.
    refreshProviderOrders(*scope);
}

QCoro::Task<void> ProviderOrderScreen::advance() {
    if (!order_) {
        co_return;
    }
    const Order o = *order_;
    QPointer<ProviderOrderScreen> self(this);
    // Only completing a dispatched order asks for confirmation; other steps advance at once.
    const bool dispatched = o.status == QLatin1String("dispatched");
    const bool withoutResults = o.results.empty();
    if (dispatched) {
        const QString total = Fmt::money(o.total.value_or(0));
        const QString title = OrderWording::of(FacilityType::radiology).completionQuestion(o);
        // Named values only: g++ 12 mishandles temporaries built inside a co_await expression.
        const QString message =
            withoutResults
                ? QStringLiteral(
                      "لم ترفع نتيجة للمريض بعد. هل تكمل على أي حال؟ (سيُسجَّل الطلب مكتملًا "
                      "بإجمالي ") +
                      total + QLatin1Char(')')
                : QStringLiteral("سيُسجَّل الطلب مكتملًا بإجمالي ") + total + QStringLiteral(" (") +
                      paymentLine(o.paidAmount, o.pendingAmount, o.total.value_or(0)) +
                      QStringLiteral(").");
        const QString confirmLabel =
            withoutResults ? QStringLiteral("أكمل بدون نتيجة") : QStringLiteral("تأكيد");
        const bool confirmed =
            co_await confirmDialog(this, message, confirmLabel, title, withoutResults);
        if (!self || !confirmed) {
            co_return;
        }
    }
    auto orders = context_.orders;
    cells::Scope* scope = &scope_;
    try {
        // The second argument is true only when a dispatched order is completed with no results,
        // matching the "finish without result" confirmation.
        co_await orders->advance(o.id, dispatched && withoutResults);
    } catch (...) {
        if (self) {
            showError(self, std::current_exception());
        }
    }
    // Refreshes after both success and failure, as in reject().
    refreshProviderOrders(*scope);
}

QCoro::Task<void> ProviderOrderScreen::cancel() {
    if (!order_) {
        co_return;
    }
    const Order o = *order_;
    // When something was paid at the counter, the dialog title states that the amount is refunded;
    // otherwise a plain title is used.
    const QString title = o.paidAmount > 0 ? QStringLiteral("إلغاء الطلب: ما دُفع عند الشباك (") +
                                                 Fmt::moneyOr(json::Value(o.paidAmount)) +
                                                 QStringLiteral(") يُردّ للمريض ويُخصم من الخزنة")
                                           : QStringLiteral("إلغاء الطلب");
    auto client = scope_.read(apiClientProvider);
    const QString path = QStringLiteral("/provider/%1/orders/%2/cancel")
                             .arg(context_.orders->facilityId())
                             .arg(o.id);
    cells::Scope* scope = &scope_;
    // The action captures the client and path by value, so it does not depend on this when
    // runWithReason calls it.
    std::function<QCoro::Task<void>(QString)> action = [client,
                                                        path](QString reason) -> QCoro::Task<void> {
        json::Object body{{"reason", json::fromQString(reason)}};
        co_await client->post(path, body);
    };
    const bool done = co_await runWithReason(this, action, title);
    // Unlike reject and advance, the refresh runs only when runWithReason reports that the action
    // completed.
    if (done) {
        refreshProviderOrders(*scope);
    }
}

QCoro::Task<void> ProviderOrderScreen::assignCourier(std::optional<qint64> userId) {
    QPointer<ProviderOrderScreen> self(this);
    auto client = scope_.read(apiClientProvider);
    cells::Scope* scope = &scope_;
    json::Object body;
    // A null user_id clears the assignment; a value assigns that user. The path uses id_, the
    // order this screen was opened for.
    if (userId) {
        body["user_id"] = *userId;
    } else {
        body["user_id"] = nullptr;
    }
    const QString path =
        QStringLiteral("/provider/%1/orders/%2/assign").arg(context_.orders->facilityId()).arg(id_);
    try {
        co_await client->post(path, body);
    } catch (...) {
        if (self) {
            showError(self, std::current_exception());
        }
    }
    // Refreshes whether or not the post succeeded, so the picker returns to the server's current
    // courier.
    refreshProviderOrders(*scope);
}

}  // namespace zuvo::ui
