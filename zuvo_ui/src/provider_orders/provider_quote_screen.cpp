/*
 * Builds the quote editor for a pending order and the screen that hosts it. QuoteEditor copies the
 * order's items into lines_, which is the editable model: rebuildLines redraws one card per line
 * after a line is added or removed, and each field writes back into lines_ by index. recompute
 * derives the totals from lines_, the fee and the contract decision. send checks the input, posts
 * the quote through the orders repository and leaves the screen. ProviderQuoteScreen watches the
 * order and shows an editor while it is pending, or a notice once its status changes.
 */
#include "provider_orders/provider_quote_screen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "format.h"
#include "kit/assets.h"
#include "kit/flow_layout.h"
#include "kit/helpers.h"
#include "kit/layout.h"
#include "kit/messages.h"
#include "kit/theme.h"
#include "kit/views.h"
#include "kit/watch.h"
#include "router/router.h"

namespace zuvo::ui {

namespace {

// Returns an empty string when the key is absent, otherwise the value's text form from
// json::textForm.
QString textOf(const json::Object& o, const char* key) {
    const json::Value* v = json::find(o, key);
    return v ? json::textForm(*v) : QString();
}

// Makes an input field for amounts: the number hint only guides input methods, and the
// left-to-right direction keeps figures in that order inside the right-to-left screen.
QLineEdit* moneyField(const QString& placeholder) {
    auto* e = new QLineEdit;
    e->setPlaceholderText(placeholder);
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    e->setLayoutDirection(Qt::LeftToRight);
    return e;
}

}  // namespace

QuoteEditor::QuoteEditor(cells::Scope& scope, Router& router, OrdersContext context,
                         const Order& order, QWidget* parent)
    : QWidget(parent), scope_(scope), router_(router), context_(std::move(context)), order_(order) {
    setObjectName(QStringLiteral("quoteEditor"));
    for (const OrderItem& item : order_.items) {
        lines_.push_back(QuoteLine::fromItem(item));
    }
    // An order without items still gets one blank line, so the editor always has at least one
    // card; removeLine keeps that floor.
    if (lines_.empty()) {
        lines_.push_back(QuoteLine{});
    }
    // The wording is always the radiology set, whatever the order's facility.
    const OrderWording wording = OrderWording::of(FacilityType::radiology);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const ScrollPage page = scrollPage(700);
    outer->addWidget(page.page, 1);
    QVBoxLayout* column = page.column;

    std::vector<OrderAttachment> photos;
    for (const auto& a : order_.attachments) {
        // Only image attachments appear as photos; insurance-kind attachments are left out here.
        if (a.mime && a.mime->startsWith(QLatin1String("image/")) &&
            a.kind != QLatin1String("insurance")) {
            photos.push_back(a);
        }
    }
    if (!photos.empty()) {
        column->addWidget(muted(wording.photosTitle()));
        auto* wrap = new QWidget;
        auto* flow = new FlowLayout(wrap, 8);
        for (const auto& a : photos) {
            flow->addWidget(new AuthImage(scope_, a.id, 100));
        }
        column->addWidget(wrap);
    }
    // The pricing hint appears only when the patient listed no items.
    if (order_.items.empty()) {
        column->addWidget(text(wording.quoteHint(), 0.9));
    }
    auto* linesBox = new QWidget;
    linesLayout_ = new QVBoxLayout(linesBox);
    linesLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(linesBox);
    auto* add = new QPushButton(QStringLiteral("إضافة صنف"));
    add->setObjectName(QStringLiteral("addLineButton"));
    add->setProperty("kind", "outlined");
    add->setStyleSheet(QStringLiteral("QPushButton { min-height: 44px; }"));
    connect(add, &QPushButton::clicked, this, &QuoteEditor::addLine);
    column->addWidget(add);

    // Without a delivery fee, fee_ stays null, fee() returns 0 and no fee is sent.
    if (order_.hasDeliveryFee()) {
        column->addWidget(muted(wording.feeLabel() + QStringLiteral(" (ج.م)")));
        fee_ = moneyField(wording.feeLabel());
        fee_->setObjectName(QStringLiteral("feeField"));
        fee_->addAction(icon(QStringLiteral("local_shipping"), colors::blue, 20),
                        QLineEdit::LeadingPosition);
        fee_->setText(editorMoney(order_.deliveryFee));
        connect(fee_, &QLineEdit::textChanged, this, &QuoteEditor::recompute);
        column->addWidget(fee_);
    }

    // Decides both whether the contract box is built and whether send demands a decision.
    contractPending_ = order_.contract && order_.contractStatus() == QStringLiteral("pending");
    if (contractPending_) {
        const json::Object& c = *order_.contract;
        QFrame* box = card();
        box->setObjectName(QStringLiteral("contractDecision"));
        auto* l = new QVBoxLayout(box);
        l->addWidget(text(QStringLiteral("على تعاقد: ") + textOf(c, "name"), 1.0, QFont::Bold));
        // Builds one line: the membership number, then the grade only when it has text, then the
        // discount and cover percentages.
        QString line = QStringLiteral("رقم العضوية ") + textOf(c, "member_no");
        if (!textOf(c, "grade").isEmpty()) {
            line += QStringLiteral(" · ") + textOf(c, "grade");
        }
        line += QStringLiteral(" · خصم ") + textOf(c, "discount_percent") +
                QStringLiteral("% · تحمّل ") + textOf(c, "cover_percent") + QStringLiteral("%");
        l->addWidget(new QLabel(line));
        const auto cards = order_.insuranceCards();
        if (!cards.empty()) {
            auto* wrap = new QWidget;
            auto* flow = new FlowLayout(wrap, 8);
            for (const auto& a : cards) {
                flow->addWidget(new AuthFileTile(scope_, a.id, a.mime.value_or(QString()), 100));
            }
            l->addWidget(wrap);
        }
        auto* choice = new QHBoxLayout;
        auto* accept = new QRadioButton(QStringLiteral("قبول التعاقد"));
        accept->setObjectName(QStringLiteral("acceptContract"));
        auto* reject = new QRadioButton(QStringLiteral("رفض"));
        reject->setObjectName(QStringLiteral("rejectContract"));
        choice->addWidget(accept);
        choice->addWidget(reject);
        choice->addStretch();
        l->addLayout(choice);
        // Both radios sit in the same box, so Qt's auto-exclusivity unchecks one when the other is
        // checked. Only the checked side calls setDecision, so the unchecked signal never clears
        // the choice.
        connect(accept, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                setDecision(QStringLiteral("accept"));
            }
        });
        connect(reject, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                setDecision(QStringLiteral("reject"));
            }
        });
        // Hidden until reject is chosen; setDecision toggles it.
        reasonBox_ = new QWidget;
        auto* rl = new QVBoxLayout(reasonBox_);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->addWidget(muted(QStringLiteral("سبب الرفض (يصل للمريض)")));
        contractReason_ = new QLineEdit;
        contractReason_->setObjectName(QStringLiteral("contractReason"));
        contractReason_->setMaxLength(200);
        rl->addWidget(contractReason_);
        reasonBox_->hide();
        l->addWidget(reasonBox_);
        column->addWidget(box);
    }

    column->addWidget(muted(QStringLiteral("ملاحظة للمريض (اختياري)")));
    note_ = new QPlainTextEdit;
    note_->setObjectName(QStringLiteral("noteField"));
    note_->setFixedHeight(80);
    connect(note_, &QPlainTextEdit::textChanged, this, [this] {
        // Cuts the note to 500 characters. The blocker stops setPlainText from re-entering this
        // slot, and the cursor is moved to the end because setPlainText resets it.
        if (note_->toPlainText().size() > 500) {
            QSignalBlocker block(note_);
            note_->setPlainText(note_->toPlainText().left(500));
            note_->moveCursor(QTextCursor::End);
        }
    });
    column->addWidget(note_);
    column->addStretch();

    // The totals stay in view below the scrolling part.
    auto* totals = new QWidget;
    totals->setObjectName(QStringLiteral("quoteTotals"));
    totals->setMaximumWidth(700);
    auto* tl = new QVBoxLayout(totals);
    tl->setContentsMargins(16, 8, 16, 12);
    auto* coverLine = new QHBoxLayout;
    coverRow_ = new QLabel(QStringLiteral("يتحمّله التعاقد"));
    coverValue_ = new QLabel;
    coverValue_->setObjectName(QStringLiteral("coverValue"));
    coverLine->addWidget(coverRow_, 1);
    coverLine->addWidget(coverValue_);
    tl->addLayout(coverLine);
    auto* patientLine = new QHBoxLayout;
    patientLine->addWidget(
        text(QStringLiteral("الإجمالي على المريض (نقدًا)"), 1.0, QFont::Bold, colors::blue), 1);
    patientTotal_ = text(QString(), 1.1, QFont::Bold, colors::blue);
    patientTotal_->setObjectName(QStringLiteral("patientTotal"));
    patientLine->addWidget(patientTotal_);
    tl->addLayout(patientLine);
    // BusyButton gets a callable that starts send() and returns its task.
    send_ = new BusyButton(
        QStringLiteral("إرسال العرض للمريض"), [this] { return send(); }, colors::blue);
    send_->setObjectName(QStringLiteral("sendQuoteButton"));
    tl->addWidget(send_);
    outer->addWidget(totals, 0, Qt::AlignHCenter);

    // Runs last because recompute writes into coverRow_, coverValue_ and patientTotal_, which
    // exist only from here on.
    rebuildLines();
}

int QuoteEditor::lineCards() const {
    // After a rebuild the layout holds one card per line, so this equals lines_.size().
    return linesLayout_->count();
}

void QuoteEditor::rebuildLines() {
    // Empties the layout. Each old card is hidden at once but deleted later, since the delete
    // button's clicked signal may still be running inside one of them.
    while (QLayoutItem* item = linesLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const OrderWording wording = OrderWording::of(FacilityType::radiology);
    // Every card is rebuilt from lines_, so values typed earlier reappear from the model rather
    // than from old widgets.
    for (size_t i = 0; i < lines_.size(); ++i) {
        const QuoteLine& line = lines_[i];
        QFrame* box = card();
        box->setObjectName(QStringLiteral("lineCard"));
        auto* l = new QVBoxLayout(box);
        if (line.requestedName && !line.requestedName->isEmpty()) {
            l->addWidget(
                text(QStringLiteral("المريض طلب: ") + *line.requestedName, 1.0, QFont::Bold));
        }
        auto* nameRow = new QHBoxLayout;
        if (line.isSubstitute) {
            nameRow->addWidget(iconBadge(QStringLiteral("swap_horiz"), colors::coral, 20));
        }
        auto* name = new QLineEdit(line.name);
        name->setObjectName(QStringLiteral("lineName"));
        name->setPlaceholderText(line.isSubstitute ? QStringLiteral("اسم البديل المقترح")
                                                   : wording.itemName());
        // Each slot captures its line index i; the bound check drops a signal from a card whose
        // index no longer exists.
        connect(name, &QLineEdit::textChanged, this, [this, i](const QString& t) {
            if (i < lines_.size()) {
                lines_[i].name = t;
            }
        });
        nameRow->addWidget(name, 1);
        // A delete button appears only when there is more than one line.
        if (lines_.size() > 1) {
            auto* del = new QToolButton;
            del->setObjectName(QStringLiteral("deleteLine"));
            del->setIcon(icon(QStringLiteral("delete"), colors::red, 20));
            del->setToolTip(QStringLiteral("حذف الصنف"));
            connect(del, &QToolButton::clicked, this, [this, i] { removeLine(i); });
            nameRow->addWidget(del);
        }
        l->addLayout(nameRow);
        auto* priceRow = new QHBoxLayout;
        auto* price = moneyField(QStringLiteral("السعر"));
        price->setObjectName(QStringLiteral("linePrice"));
        price->setFixedWidth(130);
        price->addAction(new QAction(QStringLiteral("ج.م"), price), QLineEdit::TrailingPosition);
        price->setText(line.unitPrice ? editorMoney(*line.unitPrice) : QString());
        // An unavailable line cannot be priced until its box is checked again.
        price->setEnabled(line.available);
        connect(price, &QLineEdit::textChanged, this, [this, i](const QString& t) {
            if (i < lines_.size()) {
                // Any price edit stores parseEditorNumber's result on the line and recomputes the
                // totals at once.
                lines_[i].unitPrice = parseEditorNumber(t);
                recompute();
            }
        });
        priceRow->addWidget(price);
        priceRow->addStretch();
        auto* available = new QCheckBox(QStringLiteral("متاح"));
        available->setObjectName(QStringLiteral("lineAvailable"));
        available->setChecked(line.available);
        // price is captured directly since it lives in the same card as this checkbox.
        connect(available, &QCheckBox::toggled, this, [this, i, price](bool on) {
            if (i < lines_.size()) {
                lines_[i].available = on;
                price->setEnabled(on);
                recompute();
            }
        });
        priceRow->addWidget(available);
        l->addLayout(priceRow);
        linesLayout_->addWidget(box);
    }
    recompute();
}

void QuoteEditor::addLine() {
    lines_.push_back(QuoteLine{});
    rebuildLines();
}

void QuoteEditor::removeLine(size_t index) {
    // Ignores indexes out of range and never removes the last line.
    if (lines_.size() > 1 && index < lines_.size()) {
        lines_.erase(lines_.begin() + qsizetype(index));
        rebuildLines();
    }
}

void QuoteEditor::setDecision(std::optional<QString> decision) {
    decision_ = std::move(decision);
    if (reasonBox_) {
        // The reason box shows only for "reject"; "accept" or no decision hides it.
        reasonBox_->setVisible(decision_ == QStringLiteral("reject"));
    }
    recompute();
}

double QuoteEditor::fee() const {
    // When parseEditorNumber yields no value, the fee counts as 0.
    return fee_ ? parseEditorNumber(fee_->text()).value_or(0) : 0;
}

QuoteBreakdown QuoteEditor::totals() const {
    // The last argument is true only when the decision is "accept"; no decision or "reject" passes
    // false.
    return quoteBreakdown(lines_, fee(), order_.contract, decision_ == QStringLiteral("accept"));
}

void QuoteEditor::recompute() {
    const QuoteBreakdown b = totals();
    // The cover row shows when either the cover or the discount is above zero, and the value label
    // always shows the cover amount.
    const bool showCover = b.cover > 0 || b.discount > 0;
    coverRow_->setVisible(showCover);
    coverValue_->setVisible(showCover);
    coverValue_->setText(Fmt::money(b.cover));
    patientTotal_->setText(Fmt::money(b.patient()));
}

QCoro::Task<void> QuoteEditor::send() {
    // Checks run in order: the lines through quoteProblem, then a pending contract without a
    // decision, then a rejection whose trimmed reason is shorter than 3 characters. The first
    // failure shows a message and stops.
    if (const auto problem = quoteProblem(lines_)) {
        showInfo(this, *problem);
        co_return;
    }
    if (contractPending_ && !decision_) {
        showInfo(this, QStringLiteral("راجع الكارنيه واختر قبول التعاقد أو رفضه."));
        co_return;
    }
    const QString reason = contractReason_ ? contractReason_->text().trimmed() : QString();
    if (decision_ == QStringLiteral("reject") && reason.size() < 3) {
        showInfo(this, QStringLiteral("اكتب سبب رفض التعاقد ليعرفه المريض."));
        co_return;
    }
    std::optional<json::Object> decision;
    // decision_ is set here, since a pending contract without one returned above; the note is
    // added only when the reason has text.
    if (contractPending_) {
        json::Object d{{"decision", json::fromQString(*decision_)}};
        if (!reason.isEmpty()) {
            d["note"] = json::fromQString(reason);
        }
        decision = std::move(d);
    }
    const std::optional<double> sentFee =
        order_.hasDeliveryFee() ? std::optional<double>(fee()) : std::nullopt;
    // Everything needed after the await is copied into locals first, because the editor may be
    // destroyed while the request runs; the QPointer turns null in that case.
    QPointer<QuoteEditor> self(this);
    auto orders = context_.orders;
    cells::Scope* scope = &scope_;
    Router* router = &router_;
    const std::vector<QuoteLine> lines = lines_;
    const QString note = note_->toPlainText();
    const qint64 id = order_.id;
    try {
        co_await orders->quote(id, lines, decision, sentFee, note);
    } catch (...) {
        if (self) {
            showError(self, std::current_exception());
        }
        // Orders are refreshed after a failure as well as after success, so the lists reload
        // either way.
        refreshProviderOrders(*scope);
        co_return;
    }
    refreshProviderOrders(*scope);
    // When the editor is gone, no message or navigation follows.
    if (!self) {
        co_return;
    }
    showInfo(self->window(), QStringLiteral("تم إرسال العرض للمريض."));
    // Goes back when there is a page to return to, otherwise to the orders route.
    if (router->canPop()) {
        router->pop();
    } else {
        router->go(QStringLiteral("/orders"));
    }
}

ProviderQuoteScreen::ProviderQuoteScreen(cells::Scope& scope, Router& router, OrdersContext context,
                                         qint64 orderId, QWidget* parent)
    : QWidget(parent), scope_(scope), router_(router), context_(std::move(context)) {
    setObjectName(QStringLiteral("quoteScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new AppBar(QStringLiteral("تسعير الطلب"));
    bar->addLeading(navigationButton(router_));
    outer->addWidget(bar);
    auto* content = new QWidget;
    holder_ = new QVBoxLayout(content);
    holder_->setContentsMargins(0, 0, 0, 0);
    const OrderKey key{orderId, context_.orders};
    // The view's callback invalidates this order's provider so it loads again.
    view_ = new AsyncView(content, [this, key] { scope_.invalidate(providerOrderProvider(key)); });
    outer->addWidget(view_, 1);
    watch<cells::AsyncValue<Order>>(
        this, scope_, providerOrderProvider(key), [this](const cells::AsyncValue<Order>& v) {
            view_->setValue<Order>(v, [this](const Order& o) {
                const bool pending = o.status == QLatin1String("pending");
                if (pending && editor_) {
                    return;  // the editor keeps what was typed across reloads
                }
                // Any earlier editor or notice is hidden and deleted later before the replacement
                // is added, so holder_ shows only one of them.
                for (QWidget* old : {static_cast<QWidget*>(editor_), changed_}) {
                    if (old) {
                        old->hide();
                        old->deleteLater();
                    }
                }
                editor_ = nullptr;
                changed_ = nullptr;
                // A status other than pending replaces the editor with a notice, discarding what
                // was typed.
                if (pending) {
                    editor_ = new QuoteEditor(scope_, router_, context_, o);
                    holder_->addWidget(editor_);
                } else {
                    changed_ =
                        new EmptyState(QStringLiteral("info"),
                                       QStringLiteral("تغيّرت حالة الطلب، لا يمكن تسعيره الآن."));
                    changed_->setObjectName(QStringLiteral("orderChanged"));
                    holder_->addWidget(changed_);
                }
            });
        });
}

}  // namespace zuvo::ui
