/*
 * Holds the desk's extra visit data and the widgets that edit it. DeskExtrasController owns one
 * DeskExtras value, and every user edit goes through its update, which emits changed only when
 * some field really differs. AgePicker-style views and DeskExtrasFields never write to each other:
 * each listens to changed and re-reads the whole state in its sync method, so data flows widget →
 * controller → changed → every sync. The controller must outlive the widgets that keep a raw
 * pointer to it. pickReadyTime runs two dialogs as a coroutine and ends in the same update path.
 */
#include "desk/desk_extras.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "clock.h"
#include "format.h"
#include "kit/assets.h"
#include "kit/dialogs.h"
#include "kit/layout.h"
#include "kit/theme.h"

namespace zuvo::desk {

// Snapshots the state, lets the caller mutate it in place, then compares the fields, so a no-op
// change (such as clicking the age unit already chosen) emits nothing and no sync pass runs.
void DeskExtrasController::update(const std::function<void(DeskExtras&)>& change) {
    DeskExtras before = state_;
    change(state_);
    // A field added to DeskExtras must also be added here, or an edit to it alone would never
    // notify listeners.
    const bool same =
        before.ageUnit == state_.ageUnit && before.nationalId == state_.nationalId &&
        before.email == state_.email && before.address == state_.address &&
        before.salesRep == state_.salesRep && before.employer == state_.employer &&
        before.discountCard == state_.discountCard && before.readyAt == state_.readyAt &&
        before.resultDelivery == state_.resultDelivery && before.heardFrom == state_.heardFrom &&
        before.companyGrade == state_.companyGrade &&
        before.referralLetter == state_.referralLetter;
    if (!same) {
        emit changed();
    }
}

// Unlike update, this signals even when the state already holds the defaults.
void DeskExtrasController::clear() {
    state_ = DeskExtras();
    emit changed();
}

namespace {}  // namespace

// Each chip carries its unit key in the "key" property; a click writes that key through the
// controller, and which chip is checked is then set from the state by sync.
AgeUnitPicker::AgeUnitPicker(DeskExtrasController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller), group_(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_->setExclusive(true);
    for (const Choice& unit : kAgeUnits) {
        auto* b = ui::choiceChip(QString::fromUtf8(unit.label),
                                 QStringLiteral("ageUnit-") + QString::fromUtf8(unit.key));
        b->setProperty("key", QString::fromUtf8(unit.key));
        group_->addButton(b);
        row->addWidget(b);
    }
    // setChecked in sync emits no click, so syncing cannot loop back into update.
    connect(group_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        const QString key = b->property("key").toString();
        controller_->update([&key](DeskExtras& e) { e.ageUnit = key; });
    });
    connect(controller_, &DeskExtrasController::changed, this, [this] { sync(); });
    // Reflects whatever the controller already holds, e.g. when this picker is built after the
    // state was filled.
    sync();
}

void AgeUnitPicker::sync() {
    for (QAbstractButton* b : group_->buttons()) {
        b->setChecked(b->property("key").toString() == controller_->state().ageUnit);
    }
}

// Creates a line edit tied to one QString member of DeskExtras through a pointer-to-member, seeded
// from the current state. textEdited fires for user typing but not for setText, so sync can
// rewrite the text without re-entering update. The pair is recorded in edits_ so sync reaches
// every bound edit.
QLineEdit* DeskExtrasFields::bound(const QString& objectName, QString DeskExtras::*field) {
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setText(controller_->state().*field);
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        // The inner lambda captures text by reference, which holds because update runs the change
        // before returning.
        controller_->update([&](DeskExtras& e) { e.*field = text; });
    });
    edits_.emplace_back(edit, field);
    return edit;
}

// Builds the section top to bottom: company-dependent fields, then result time, delivery and the
// hidden extra block. Without a company only the discount card shows and grade_ and letter_ stay
// null, which sync checks before use.
DeskExtrasFields::DeskExtrasFields(DeskExtrasController* controller,
                                   std::optional<json::Object> company, QWidget* parent)
    : QWidget(parent), controller_(controller), company_(std::move(company)) {
    setObjectName(QStringLiteral("deskExtras"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto labelled = [column](const QString& label, QWidget* field) {
        column->addWidget(new QLabel(label));
        column->addWidget(field);
    };
    if (!company_) {
        labelled(QStringLiteral("رقم كارت الخصم (اختياري)"),
                 bound(QStringLiteral("extraDiscountCard"), &DeskExtras::discountCard));
    } else {
        // The grade list appears only for a non-empty "grades" array; a missing or empty one
        // leaves grade_ null.
        const json::Array* grades = json::array(*company_, "grades");
        if (grades && !grades->empty()) {
            grade_ = new QComboBox;
            // The object name carries the company id's text form, or the text form of an empty
            // value when there is no id.
            grade_->setObjectName(
                QStringLiteral("grade-%1")
                    .arg(json::textForm(company_->contains("id") ? company_->at("id")
                                                                 : json::Value())));
            // This blank first entry holds a null QVariant, which the activated handler maps to no
            // grade and sync selects when no grade is set.
            grade_->addItem(QString(), QVariant());
            // Non-object entries are skipped. Each entry shows its name with cover_percent but
            // stores the bare name as data, so companyGrade holds the name: a grade "A" with cover
            // 80 shows both and stores "A".
            for (const json::Value& g : *grades) {
                if (!g.is_object()) {
                    continue;
                }
                const QString name = json::string(g.get_object(), "name");
                const json::Value* cover = json::find(g.get_object(), "cover_percent");
                grade_->addItem(QStringLiteral("%1 (تحمّل %2%)")
                                    .arg(name, cover ? json::textForm(*cover) : QString()),
                                name);
            }
            // activated fires only on user choice, not on setCurrentIndex from sync, so syncing
            // does not write back.
            connect(grade_, &QComboBox::activated, this, [this](int index) {
                const QVariant v = grade_->itemData(index);
                controller_->update([&v](DeskExtras& e) {
                    e.companyGrade = v.isNull() ? std::nullopt : std::optional(v.toString());
                });
            });
            labelled(QStringLiteral("الدرجة"), grade_);
        }
        labelled(QStringLiteral("جهة العمل"),
                 bound(QStringLiteral("extraEmployer"), &DeskExtras::employer));
        // requires_letter only changes the checkbox's wording; the box shows for every company.
        letter_ = new QCheckBox(json::boolean(*company_, "requires_letter")
                                    ? QStringLiteral("أحضر المريض جواب التحويل (مطلوب)")
                                    : QStringLiteral("أحضر المريض جواب التحويل"));
        letter_->setObjectName(QStringLiteral("extraReferralLetter"));
        // clicked reports user toggles only, so sync's setChecked does not feed back.
        connect(letter_, &QCheckBox::clicked, this, [this](bool on) {
            controller_->update([on](DeskExtras& e) { e.referralLetter = on; });
        });
        column->addWidget(letter_);
        // The terms card is added only when the company has non-empty terms.
        const QString terms = json::string(*company_, "terms");
        if (!terms.isEmpty()) {
            QFrame* card = ui::card(nullptr, ui::colors::amber, 0.15);
            card->setObjectName(QStringLiteral("companyTerms"));
            auto* l = new QVBoxLayout(card);
            auto* t = new QLabel(QStringLiteral("شروط التعاقد: ") + terms);
            t->setWordWrap(true);
            l->addWidget(t);
            column->addWidget(card);
        }
    }

    // readyText_ shows the chosen time or the automatic text; readyButton_ clears back to
    // automatic and sync shows it only while a time is set.
    auto* ready = new QHBoxLayout;
    auto* readyTexts = new QVBoxLayout;
    readyTexts->addWidget(new QLabel(QStringLiteral("موعد استلام النتيجة")));
    readyText_ = ui::muted(QString());
    readyText_->setObjectName(QStringLiteral("readyAtText"));
    readyTexts->addWidget(readyText_);
    ready->addLayout(readyTexts, 1);
    auto* pick = new QToolButton;
    pick->setObjectName(QStringLiteral("readyAtPick"));
    pick->setIcon(ui::icon(QStringLiteral("calendar_month"), ui::colors::teal, 20));
    pick->setToolTip(QStringLiteral("موعد استلام النتيجة"));
    connect(pick, &QToolButton::clicked, this, [this] { pickReadyTime(); });
    readyButton_ = new QToolButton;
    readyButton_->setObjectName(QStringLiteral("readyAtClear"));
    readyButton_->setIcon(ui::icon(QStringLiteral("close"), ui::colors::red, 18));
    readyButton_->setToolTip(QStringLiteral("تلقائي"));
    // Resetting an already empty readyAt changes nothing, so update emits no signal.
    connect(readyButton_, &QToolButton::clicked, this,
            [this] { controller_->update([](DeskExtras& e) { e.readyAt.reset(); }); });
    ready->addWidget(readyButton_);
    ready->addWidget(pick);
    column->addLayout(ready);

    // Same key-property pattern as the age picker; a QButtonGroup is exclusive by default.
    auto* deliveryRow = new QHBoxLayout;
    deliveryRow->addWidget(new QLabel(QStringLiteral("التسليم: ")));
    delivery_ = new QButtonGroup(this);
    for (const Choice& d : kResultDeliveries) {
        auto* b = ui::choiceChip(QString::fromUtf8(d.label),
                                 QStringLiteral("delivery-") + QString::fromUtf8(d.key));
        b->setProperty("key", QString::fromUtf8(d.key));
        delivery_->addButton(b);
        deliveryRow->addWidget(b);
    }
    deliveryRow->addStretch();
    connect(delivery_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        const QString key = b->property("key").toString();
        controller_->update([&key](DeskExtras& e) { e.resultDelivery = key; });
    });
    column->addLayout(deliveryRow);

    // The extra block starts hidden and is toggled straight by the button, not through the
    // controller, so its open state is not part of DeskExtras and clear leaves it as it is.
    moreToggle_ = new QToolButton;
    moreToggle_->setObjectName(QStringLiteral("extrasMore"));
    moreToggle_->setCheckable(true);
    moreToggle_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    moreToggle_->setText(
        QStringLiteral("بيانات إضافية\nالرقم القومي، العنوان، البريد، وسيلة المعرفة، المندوب"));
    column->addWidget(moreToggle_);
    more_ = new QWidget;
    auto* moreColumn = new QVBoxLayout(more_);
    moreColumn->setContentsMargins(0, 0, 0, 0);
    // The length cap and digits hint only limit typing; the exact 14-digit rule is checked in
    // DeskExtras::problem.
    QLineEdit* national = bound(QStringLiteral("extraNationalId"), &DeskExtras::nationalId);
    national->setMaxLength(14);
    national->setInputMethodHints(Qt::ImhDigitsOnly);
    national->setLayoutDirection(Qt::LeftToRight);
    moreColumn->addWidget(new QLabel(QStringLiteral("الرقم القومي")));
    moreColumn->addWidget(national);
    moreColumn->addWidget(new QLabel(QStringLiteral("العنوان")));
    moreColumn->addWidget(bound(QStringLiteral("extraAddress"), &DeskExtras::address));
    QLineEdit* mail = bound(QStringLiteral("extraEmail"), &DeskExtras::email);
    mail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    mail->setLayoutDirection(Qt::LeftToRight);
    moreColumn->addWidget(new QLabel(QStringLiteral("البريد الإلكتروني")));
    moreColumn->addWidget(mail);
    // The "—" entry carries null data and maps to no answer, as the grade list's blank entry does.
    heard_ = new QComboBox;
    heard_->setObjectName(QStringLiteral("extraHeardFrom"));
    heard_->addItem(QStringLiteral("—"), QVariant());
    for (const Choice& h : kHeardFrom) {
        heard_->addItem(QString::fromUtf8(h.label), QString::fromUtf8(h.key));
    }
    connect(heard_, &QComboBox::activated, this, [this](int index) {
        const QVariant v = heard_->itemData(index);
        controller_->update([&v](DeskExtras& e) {
            e.heardFrom = v.isNull() ? std::nullopt : std::optional(v.toString());
        });
    });
    moreColumn->addWidget(new QLabel(QStringLiteral("وسيلة المعرفة")));
    moreColumn->addWidget(heard_);
    moreColumn->addWidget(new QLabel(QStringLiteral("المندوب")));
    moreColumn->addWidget(bound(QStringLiteral("extraSalesRep"), &DeskExtras::salesRep));
    more_->setVisible(false);
    connect(moreToggle_, &QToolButton::toggled, more_, &QWidget::setVisible);
    column->addWidget(more_);

    // This one connection drives all refreshes; the call below makes the widgets match the state
    // they were created from.
    connect(controller_, &DeskExtrasController::changed, this, [this] { sync(); });
    sync();
}

// Pushes the whole state into every widget; running it twice gives the same result, so it can
// follow any change.
void DeskExtrasFields::sync() {
    const DeskExtras& s = controller_->state();
    for (const auto& [edit, field] : edits_) {
        // Comparing first leaves the edit being typed in alone, since setText would move its caret
        // to the end.
        if (edit->text() != s.*field) {
            edit->setText(s.*field);
        }
    }
    if (grade_) {
        // findData gives -1 for a name not among the grades; clamping to 0 shows the blank entry
        // instead of nothing.
        const int index = s.companyGrade ? grade_->findData(*s.companyGrade) : 0;
        grade_->setCurrentIndex(std::max(0, index));
    }
    if (letter_) {
        letter_->setChecked(s.referralLetter);
    }
    // With no chosen time the label says the time follows the slowest test in the order.
    readyText_->setText(s.readyAt ? Fmt::dateTime(*s.readyAt)
                                  : QStringLiteral("تلقائي حسب أبطأ تحليل في الطلب"));
    readyButton_->setVisible(s.readyAt.has_value());
    for (QAbstractButton* b : delivery_->buttons()) {
        b->setChecked(b->property("key").toString() == s.resultDelivery);
    }
    heard_->setCurrentIndex(s.heardFrom ? std::max(0, heard_->findData(*s.heardFrom)) : 0);
}

// Runs as a coroutine started at once with a QPointer to this, because the form can be destroyed
// while a dialog waits; self is checked after each co_await before use.
void DeskExtrasFields::pickReadyTime() {
    [](QPointer<DeskExtrasFields> self) -> QCoro::Task<void> {
        const QDateTime now = Clock::now().toLocalTime();
        // Read before the first suspension, while this is still alive; both dialogs start from
        // this snapshot.
        const std::optional<QDateTime> current = self->controller_->state().readyAt;
        auto* dayDialog = new QDialog(self->window());
        dayDialog->setObjectName(QStringLiteral("readyDayDialog"));
        auto* dayLayout = new QVBoxLayout(dayDialog);
        auto* calendar = new QCalendarWidget;
        // Allows today through 60 days ahead in local time, starting on the current ready day or
        // today.
        calendar->setMinimumDate(now.date());
        calendar->setMaximumDate(now.addDays(60).date());
        calendar->setSelectedDate(current ? current->date() : now.date());
        dayLayout->addWidget(calendar);
        auto* dayButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QObject::connect(dayButtons, &QDialogButtonBox::accepted, dayDialog, &QDialog::accept);
        QObject::connect(dayButtons, &QDialogButtonBox::rejected, dayDialog, &QDialog::reject);
        dayLayout->addWidget(dayButtons);
        // If the dialog is destroyed during the wait (e.g. with its parent window), the guard goes
        // null, the date stays invalid and the dialog is not deleted a second time.
        QPointer<QCalendarWidget> calendarGuard(calendar);
        dayDialog->open();
        const int dayResult = co_await ui::awaitDialog(dayDialog);
        const QDate day = calendarGuard ? calendarGuard->selectedDate() : QDate();
        if (calendarGuard) {
            dayDialog->deleteLater();
        }
        // A cancel, a destroyed form or no valid day ends the pick with no change.
        if (dayResult != QDialog::Accepted || !self || !day.isValid()) {
            co_return;
        }
        auto* timeDialog = new QDialog(self->window());
        timeDialog->setObjectName(QStringLiteral("readyTimeDialog"));
        auto* timeLayout = new QVBoxLayout(timeDialog);
        // The default is only the clock time three hours ahead: at 22:30 it proposes 01:30 on the
        // day already chosen, not on the next day.
        auto* time = new QTimeEdit(current ? current->time() : now.addSecs(3 * 3600).time());
        time->setDisplayFormat(QStringLiteral("hh:mm"));
        timeLayout->addWidget(time);
        auto* timeButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QObject::connect(timeButtons, &QDialogButtonBox::accepted, timeDialog, &QDialog::accept);
        QObject::connect(timeButtons, &QDialogButtonBox::rejected, timeDialog, &QDialog::reject);
        timeLayout->addWidget(timeButtons);
        QPointer<QTimeEdit> timeGuard(time);
        timeDialog->open();
        const int timeResult = co_await ui::awaitDialog(timeDialog);
        const QTime chosen = timeGuard ? timeGuard->time() : QTime();
        if (timeGuard) {
            timeDialog->deleteLater();
        }
        if (timeResult != QDialog::Accepted || !self || !chosen.isValid()) {
            co_return;
        }
        // Seconds and milliseconds are dropped so the stored value matches the hh:mm shown and the
        // minute precision of ready_at, e.g. 14:07:39 becomes 14:07.
        const QTime t(chosen.hour(), chosen.minute());
        const QDateTime picked(day, t, Qt::LocalTime);
        self->controller_->update([&picked](DeskExtras& e) { e.readyAt = picked; });
    }(this);
}

}  // namespace zuvo::desk
