/*
 * Builds the front-desk order screen for one centre: patient fields with a delayed patient
 * look-up, the centre's catalogue shown as checkable panel and test rows, an account section
 * (company, extras, discount, paid amount, payment method), and a save that posts the order and
 * opens a summary dialog. The catalogue arrives through `_catalogProvider`, whose watched value
 * reaches `setCatalog`, which rebuilds the rows and the company list and then calls
 * `chooseCompany`. A checkbox toggle runs `tick`, then `selectionChanged`, which redraws the chips
 * and prep cards and then calls `refreshTotal`. Selections live in `form_`, while `form()` copies
 * the live field texts into a fresh `DeskForm` each time the total or the save needs one.
 * `deskTab` picks, by role, between this screen and a plain notice page.
 */
#include "desk/desk_screen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "desk/desk_extras.h"
#include "format.h"
#include "kit/assets.h"
#include "kit/flow_layout.h"
#include "kit/form.h"
#include "kit/helpers.h"
#include "kit/layout.h"
#include "kit/messages.h"
#include "kit/theme.h"
#include "kit/views.h"
#include "kit/watch.h"
#include "providers.h"
#include "repositories.h"
#include "router/router.h"
#include "staff_session.h"

namespace zuvo::desk {

namespace {

// Base path shared by both providers and `basePath()`; for example, centre 12 gives
// "/provider/12".
QString centrePath(qint64 centre) {
    return QStringLiteral("/provider/%1").arg(centre);
}

// Exact, case-sensitive comparison against each listed role; an empty list or a role not listed
// gives false.
bool oneOf(const QString& role, std::initializer_list<const char*> roles) {
    for (const char* r : roles) {
        if (role == QLatin1String(r)) {
            return true;
        }
    }
    return false;
}

// Takes items from the front until none are left, deleting spacers and stretches too, so callers
// that want a trailing stretch must add it again. Widgets are hidden at once so they vanish now,
// even though `deleteLater` frees them only when control returns to the event loop.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

// A simple page for a role that has no desk, or for the doctor until the worklist arrives.
QWidget* noticePage(const QString& title, const QString& text, const QString& objectName) {
    auto* page = new QWidget;
    page->setObjectName(objectName);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ui::AppBar(title));
    // Stretch factor 1 lets the empty state fill the height below the bar.
    column->addWidget(new ui::EmptyState(QStringLiteral("info"), text), 1);
    return page;
}

}  // namespace

// Watches both the API client and the centre id, so the fetch runs again when either changes; the
// `AsyncView` retry in the constructor invalidates this cell to fetch again on demand.
const cells::AsyncCell<json::Object> _catalogProvider(
    "_catalogProvider", [](cells::Ref ref) -> QCoro::Task<json::Object> {
        auto client = ref.watch(apiClientProvider);
        const qint64 centre = ref.watch(centreIdProvider);
        const QString path = centrePath(centre) + QStringLiteral("/lab-desk/catalog");
        co_return co_await client->get(path);
    });

// Same pattern as the catalogue cell, for the centre's lab worklist.
const cells::AsyncCell<json::Object> _worklistProvider(
    "_worklistProvider", [](cells::Ref ref) -> QCoro::Task<json::Object> {
        auto client = ref.watch(apiClientProvider);
        const qint64 centre = ref.watch(centreIdProvider);
        const QString path = centrePath(centre) + QStringLiteral("/lab-worklist");
        co_return co_await client->get(path);
    });

// For example, "doctor" gives `worklist`, "cashier" gives `desk`, and any other role, including an
// empty one, gives `notice`.
DeskTab deskTabFor(const QString& role) {
    if (role == QLatin1String("doctor")) {
        return DeskTab::worklist;
    }
    if (oneOf(role, {"owner", "manager", "receptionist", "cashier", "technician"})) {
        return DeskTab::desk;
    }
    return DeskTab::notice;
}

// Keeps the table's order and drops an entry unless the role is listed for it and `exists` accepts
// its target. For example, a receptionist gets at most the "/shift" shortcut, and only if the
// router has that route.
std::vector<DeskShortcut> deskShortcuts(const QString& role,
                                        const std::function<bool(const QString&)>& exists) {
    struct Entry {
        const char* label;
        const char* target;
        std::initializer_list<const char*> roles;
    };
    const Entry entries[] = {
        {"قائمة العمل", "/worklist", {"owner", "manager", "technician", "doctor"}},
        {"كتالوج الأشعة", "/scans", {"owner", "manager", "technician", "doctor"}},
        {"الشركات والمحوّلين", "/companies", {"owner", "manager"}},
        {"الباقات", "/packages", {"owner", "manager"}},
        {"الوردية", "/shift", {"owner", "manager", "technician", "receptionist", "cashier"}},
    };
    std::vector<DeskShortcut> shortcuts;
    for (const Entry& e : entries) {
        const QString target = QString::fromUtf8(e.target);
        if (oneOf(role, e.roles) && exists(target)) {
            shortcuts.push_back({QString::fromUtf8(e.label), target});
        }
    }
    return shortcuts;
}

// Returns a new widget with no parent, so the caller owns it. Only the desk roles get a
// `DeskScreen`; the `worklist` and `notice` cases both fall through to the notice page below.
QWidget* deskTab(cells::Scope& scope, ui::Router& router, const Membership& member) {
    switch (deskTabFor(member.role)) {
        case DeskTab::worklist:
            // The worklist takes this place once it is built; until then a doctor gets the
            // notice every role without the desk gets.
            break;
        case DeskTab::desk:
            return new DeskScreen(scope, router, member.role);
        case DeskTab::notice:
            break;
    }
    return noticePage(QStringLiteral("الشباك"),
                      QStringLiteral("تسجيل المرضى في الشباك غير متاح لدورك في المركز."),
                      QStringLiteral("deskNotice"));
}

// The centre id and timer source are read once and stored, so `basePath()` keeps this centre for
// the screen's whole life. The order of construction matters: `rebuildExtras` runs only after
// `memberNo_` and `discount_` exist, and the catalogue is watched last, once every widget that
// `setCatalog` touches is built.
DeskScreen::DeskScreen(cells::Scope& scope, ui::Router& router, const QString& role,
                       QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      router_(router),
      centre_(scope.read(centreIdProvider)),
      extras_(new DeskExtrasController(this)),
      timers_(scope.read(timerSourceProvider)) {
    setObjectName(QStringLiteral("deskScreen"));
    // Each order gets a fresh reference; it survives a failed save and is renewed only by
    // `clear()`.
    form_.clientRef = newClientRef();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new ui::AppBar(QStringLiteral("الشباك"));
    auto* clearButton = new QToolButton;
    clearButton->setObjectName(QStringLiteral("deskClear"));
    clearButton->setIcon(ui::icon(QStringLiteral("refresh"), ui::colors::navy, 22));
    clearButton->setToolTip(QStringLiteral("امسح الخانات"));
    clearButton->setFocusPolicy(Qt::NoFocus);
    connect(clearButton, &QToolButton::clicked, this, [this] { clear(); });
    bar->addAction(clearButton);
    outer->addWidget(bar);

    // The router is captured by reference, which is sound because `deskShortcuts` calls the
    // predicate only during this statement.
    const auto shortcuts =
        deskShortcuts(role, [&router](const QString& target) { return router.hasRoute(target); });
    if (!shortcuts.empty()) {
        auto* strip = new QScrollArea;
        strip->setObjectName(QStringLiteral("deskShortcuts"));
        strip->setFrameShape(QFrame::NoFrame);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setWidgetResizable(true);
        // A single 48-pixel row that scrolls sideways only, so a long list of chips never grows
        // the header.
        strip->setFixedHeight(48);
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(16, 4, 16, 4);
        for (const DeskShortcut& s : shortcuts) {
            auto* chip = new QPushButton(s.label);
            // The route is appended to the name, so "/worklist" gives the object name
            // "shortcut/worklist".
            chip->setObjectName(QStringLiteral("shortcut") + s.target);
            chip->setProperty("kind", "chip");
            chip->setFocusPolicy(Qt::NoFocus);
            // The route is copied into the lambda so the connection does not depend on the local
            // vector.
            const QString target = s.target;
            connect(chip, &QPushButton::clicked, this, [this, target] { router_.push(target); });
            row->addWidget(chip);
        }
        row->addStretch();
        strip->setWidget(holder);
        outer->addWidget(strip);
    }

    ui::ScrollPage page = ui::scrollPage(700);
    QVBoxLayout* column = page.column;
    // The scroll page goes inside the async view, which shows it once the catalogue has loaded;
    // its retry action invalidates `_catalogProvider` to fetch it again.
    view_ = new ui::AsyncView(page.page, [this] { scope_.invalidate(_catalogProvider); });
    outer->addWidget(view_, 1);

    // The patient.
    column->addWidget(new ui::SectionTitle(QStringLiteral("المريض"), 0));
    newPatient_ = new QWidget;
    auto* patientColumn = new QVBoxLayout(newPatient_);
    patientColumn->setContentsMargins(0, 0, 0, 0);
    phone_ = new ui::TextField(QStringLiteral("الموبايل"), QStringLiteral("phone"));
    phone_->setObjectName(QStringLiteral("deskPhone"));
    // Phone digits read left to right inside the right-to-left screen.
    phone_->setLeftToRight();
    phone_->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    name_ = new ui::TextField(QStringLiteral("الاسم"), QStringLiteral("person"));
    name_->setObjectName(QStringLiteral("deskName"));
    patientColumn->addWidget(phone_);
    patientColumn->addWidget(name_);
    resultsBox_ = new QWidget;
    resultsBox_->setObjectName(QStringLiteral("lookupResults"));
    // The layout parents itself to `resultsBox_`; later code reaches it through
    // `resultsBox_->layout()`.
    new QVBoxLayout(resultsBox_);
    resultsBox_->layout()->setContentsMargins(0, 0, 0, 0);
    resultsBox_->hide();
    patientColumn->addWidget(resultsBox_);
    auto* ageRow = new QHBoxLayout;
    age_ = new ui::TextField(QStringLiteral("السن"), QString());
    age_->setObjectName(QStringLiteral("deskAge"));
    age_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    ageRow->addWidget(age_, 1);
    ageRow->addWidget(new AgeUnitPicker(extras_), 0, Qt::AlignBottom);
    gender_ = new QButtonGroup(this);
    gender_->setExclusive(false);  // no choice is allowed too
    for (const auto& [key, label] : {std::pair{"male", "ذكر"}, std::pair{"female", "أنثى"}}) {
        auto* b = ui::choiceChip(QString::fromUtf8(label),
                                 QStringLiteral("gender-") + QString::fromUtf8(key));
        b->setProperty("key", QString::fromUtf8(key));
        gender_->addButton(b);
        ageRow->addWidget(b, 0, Qt::AlignBottom);
    }
    // Because the group is not exclusive, a checked chip can be clicked off. This handler keeps at
    // most one chip checked. Clicking "male" while "female" is checked sets the gender to male and
    // unchecks female; clicking the checked "male" again sets it to `nullopt` and leaves both
    // chips unchecked.
    connect(gender_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* clicked) {
        const QString key = clicked->property("key").toString();
        form_.gender = clicked->isChecked() ? std::optional(key) : std::nullopt;
        for (QAbstractButton* b : gender_->buttons()) {
            b->setChecked(form_.gender && b->property("key").toString() == *form_.gender);
        }
    });
    patientColumn->addLayout(ageRow);
    column->addWidget(newPatient_);

    // This card replaces the new-patient fields once a patient is picked from the look-up;
    // `showPatient` swaps the two.
    patientCard_ = ui::card();
    patientCard_->setObjectName(QStringLiteral("selectedPatient"));
    auto* cardRow = new QHBoxLayout(patientCard_);
    auto* cardTexts = new QVBoxLayout;
    patientName_ = ui::text(QString(), 1.05, QFont::DemiBold);
    patientInfo_ = ui::muted(QString());
    cardTexts->addWidget(patientName_);
    cardTexts->addWidget(patientInfo_);
    cardRow->addLayout(cardTexts, 1);
    auto* deselect = new QToolButton;
    deselect->setObjectName(QStringLiteral("deselectPatient"));
    deselect->setIcon(ui::icon(QStringLiteral("close"), ui::colors::navy, 20));
    deselect->setToolTip(QStringLiteral("مريض آخر"));
    // Dropping the chosen patient brings back the phone, name and age fields with whatever text
    // they still hold.
    connect(deselect, &QToolButton::clicked, this, [this] {
        form_.patient.reset();
        showPatient();
    });
    cardRow->addWidget(deselect);
    patientCard_->hide();
    column->addWidget(patientCard_);

    referred_ = new ui::TextField(QStringLiteral("محوَّل من طبيب (اختياري)"),
                                  QStringLiteral("medical_services"));
    referred_->setObjectName(QStringLiteral("deskReferredBy"));
    column->addWidget(referred_);

    // The scans.
    scansTitle_ = new ui::SectionTitle(QStringLiteral("الأشعة (0)"), 0);
    scansTitle_->setObjectName(QStringLiteral("scansTitle"));
    column->addWidget(scansTitle_);
    search_ = new ui::TextField(QStringLiteral("ابحث"), QStringLiteral("search"));
    search_->setObjectName(QStringLiteral("deskSearch"));
    column->addWidget(search_);
    emptyCatalog_ = ui::muted(QStringLiteral("الكتالوج فارغ. أضف الأشعة من «كتالوج الأشعة»."));
    emptyCatalog_->setObjectName(QStringLiteral("emptyCatalog"));
    emptyCatalog_->hide();
    column->addWidget(emptyCatalog_);
    auto* rowsScroll = new QScrollArea;
    rowsScroll->setObjectName(QStringLiteral("scanList"));
    rowsScroll->setWidgetResizable(true);
    rowsScroll->setMaximumHeight(320);
    rowsScroll->setFrameShape(QFrame::NoFrame);
    rowsBox_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(2);
    rowsScroll->setWidget(rowsBox_);
    column->addWidget(rowsScroll);
    chipsBox_ = new QWidget;
    chipsBox_->setObjectName(QStringLiteral("selectedChips"));
    new ui::FlowLayout(chipsBox_, 8);
    chipsBox_->hide();
    column->addWidget(chipsBox_);
    prepBox_ = new QWidget;
    prepBox_->setObjectName(QStringLiteral("prepCards"));
    new QVBoxLayout(prepBox_);
    prepBox_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(prepBox_);

    // The account.
    column->addWidget(new ui::SectionTitle(QStringLiteral("الحساب"), 0));
    companyRow_ = new QWidget;
    auto* companyColumn = new QVBoxLayout(companyRow_);
    companyColumn->setContentsMargins(0, 0, 0, 0);
    companyColumn->addWidget(ui::muted(QStringLiteral("على حساب شركة")));
    company_ = new QComboBox;
    company_->setObjectName(QStringLiteral("deskCompany"));
    companyColumn->addWidget(company_);
    memberNo_ = new ui::TextField(QStringLiteral("رقم العضوية"), QStringLiteral("badge"));
    memberNo_->setObjectName(QStringLiteral("deskMemberNo"));
    memberNo_->hide();
    companyColumn->addWidget(memberNo_);
    companyRow_->hide();
    column->addWidget(companyRow_);
    // `activated` fires only on a user's choice, not on `setCurrentIndex`, so `setCatalog` and
    // `clear` call `chooseCompany` themselves.
    connect(company_, &QComboBox::activated, this, [this](int index) { chooseCompany(index); });
    // Holds the one `DeskExtrasFields` widget, which `rebuildExtras` replaces whenever the company
    // changes.
    extrasHolder_ = new QVBoxLayout;
    column->addLayout(extrasHolder_);

    auto* moneyRow = new QHBoxLayout;
    discount_ = new ui::TextField(QStringLiteral("خصم"), QString());
    discount_->setObjectName(QStringLiteral("deskDiscount"));
    discount_->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    paid_ = new ui::TextField(QStringLiteral("المدفوع"), QString());
    paid_->setObjectName(QStringLiteral("deskPaid"));
    paid_->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* all = new QPushButton(ui::icon(QStringLiteral("done_all"), ui::colors::teal, 18),
                                QStringLiteral("الكل"));
    all->setObjectName(QStringLiteral("deskPayAll"));
    all->setProperty("kind", "text");
    // Copies the total at the moment of the click with two decimals, so 350 becomes "350.00";
    // later changes to the selection do not update the paid field.
    connect(all, &QPushButton::clicked, this,
            [this] { paid_->setValue(QString::number(total(), 'f', 2)); });
    moneyRow->addWidget(discount_, 1);
    moneyRow->addWidget(paid_, 1);
    moneyRow->addWidget(all, 0, Qt::AlignBottom);
    column->addLayout(moneyRow);
    rebuildExtras();

    auto* methodRow = new QHBoxLayout;
    methods_ = new QButtonGroup(this);
    // The group is exclusive by default, so exactly one method chip can be checked; the chip
    // matching the default `form_.method` starts checked.
    for (const Choice& m : kPaymentMethods) {
        auto* b = ui::choiceChip(QString::fromUtf8(m.label),
                                 QStringLiteral("method-") + QString::fromUtf8(m.key));
        b->setProperty("key", QString::fromUtf8(m.key));
        b->setChecked(form_.method == QLatin1String(m.key));
        methods_->addButton(b);
        methodRow->addWidget(b);
    }
    methodRow->addStretch();
    connect(methods_, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* b) { form_.method = b->property("key").toString(); });
    column->addLayout(methodRow);

    total_ = ui::text(QString(), 1.25, QFont::DemiBold, ui::colors::navy);
    total_->setObjectName(QStringLiteral("deskTotal"));
    column->addWidget(total_);
    // The busy button runs the save coroutine on click, so `save()` is also reached through
    // `save_->click()` from the keyboard shortcuts.
    save_ = new ui::BusyButton(QStringLiteral("سجّل الطلب"), [this] { return save(); });
    save_->setObjectName(QStringLiteral("deskSave"));
    column->addWidget(save_);
    column->addStretch();

    // Every change of a field that the total reads recomputes it; the look-up follows the
    // phone and the name.
    connect(discount_->edit(), &QLineEdit::textChanged, this, [this] { refreshTotal(); });
    connect(phone_->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { scheduleLookup(t); });
    connect(name_->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { scheduleLookup(t); });
    connect(search_->edit(), &QLineEdit::textChanged, this, [this] { filterRows(); });
    // Enter in the search field ticks the only visible row when there is exactly one. Calling
    // `setChecked` emits `toggled`, so the usual path through `tick` runs. With zero or several
    // visible rows nothing happens, and `single` is only dereferenced after `visible == 1`
    // confirms it is set.
    connect(search_->edit(), &QLineEdit::returnPressed, this, [this] {
        QCheckBox* single = nullptr;
        int visible = 0;
        for (const Row& r : rows_) {
            if (!r.widget->isHidden()) {
                ++visible;
                single = r.box;
            }
        }
        if (visible == 1 && single->isEnabled() && !single->isChecked()) {
            single->setChecked(true);
        }
    });
    connect(extras_, &DeskExtrasController::changed, this, [this] { refreshTotal(); });

    // Both the main Return key and the keypad Enter count, with Ctrl. The shortcut context limits
    // it to focus inside this screen.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { save_->click(); });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // Escape only hides the look-up results; it leaves the typed fields alone.
    connect(escape, &QShortcut::activated, this, [this] { setResults({}); });

    // Shows a total before the catalogue arrives, computed against the still-empty `catalog_`.
    refreshTotal();
    // Every new value of the catalogue cell reaches the view, which shows its loading or error
    // state or, on data, hands the object to `setCatalog`.
    ui::watch<cells::AsyncValue<json::Object>>(
        this, scope_, _catalogProvider, [this](const cells::AsyncValue<json::Object>& value) {
            view_->setValue<json::Object>(value, [this](const json::Object& c) { setCatalog(c); });
        });
}

DeskScreen::~DeskScreen() = default;

QString DeskScreen::basePath() const {
    return centrePath(centre_);
}

// `form_` holds what the handlers set (selections, gender, patient, company, method, reference),
// while the text fields are read at call time. So `form_` alone never carries the typed text;
// callers must use this copy.
DeskForm DeskScreen::form() const {
    DeskForm f = form_;
    f.name = name_->value();
    f.phone = phone_->value();
    f.age = age_->value();
    f.referredBy = referred_->value();
    f.discount = discount_->value();
    f.paid = paid_->value();
    f.memberNo = memberNo_->value();
    f.extras = extras_->state();
    return f;
}

// Recomputed from the catalogue and a fresh `form()` on every call; nothing is cached.
double DeskScreen::total() const {
    return deskTotal(catalog_, form());
}

// An identical catalogue arriving again is ignored so that rows, focus and scroll are not rebuilt.
// The first call always builds, even for an empty catalogue, because `hasCatalog_` is still false.
void DeskScreen::setCatalog(const json::Object& catalog) {
    if (hasCatalog_ && catalog == catalog_) {
        return;
    }
    catalog_ = catalog;
    hasCatalog_ = true;
    buildRows();
    company_->clear();
    // Item 0 carries a null `QVariant`, which `chooseCompany` reads as "the patient pays".
    company_->addItem(QStringLiteral("لأ، المريض"), QVariant());
    for (const json::Value& c : companies(catalog_)) {
        if (c.is_object()) {
            company_->addItem(json::string(c.get_object(), "name"),
                              QVariant::fromValue(itemId(c.get_object())));
        }
    }
    companyRow_->setVisible(!companies(catalog_).empty());
    // Keeps the chosen company across a reload when its id is still listed. If company 7 has left
    // the catalogue, `findData` returns -1, `std::max` turns that into 0, and `chooseCompany(0)`
    // drops the company.
    int index = 0;
    if (form_.company) {
        index = std::max(0, company_->findData(QVariant::fromValue(itemId(*form_.company))));
    }
    company_->setCurrentIndex(index);
    chooseCompany(index);
}

// Panels are listed first, then tests; each `Row` keeps its item, widget and checkbox so that
// search, chips and the Enter shortcut can find it again.
void DeskScreen::buildRows() {
    clearLayout(rowsLayout_);
    rows_.clear();
    auto add = [this](const json::Array& list, bool panel) {
        for (const json::Value& v : list) {
            if (!v.is_object()) {
                continue;
            }
            const json::Object& item = v.get_object();
            const qint64 id = itemId(item);
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(4, 2, 4, 2);
            auto* box = new QCheckBox(json::string(item, "name"));
            box->setObjectName(QStringLiteral("%1-%2").arg(panel ? "panel" : "test").arg(id));
            layout->addWidget(box, 1);
            // An item with no price gets a disabled checkbox and a hint in place of the price, so
            // it cannot be ticked from the list.
            if (hasPrice(item)) {
                layout->addWidget(ui::muted(Fmt::money(_n(json::find(item, "price")))));
            } else {
                box->setEnabled(false);
                auto* hint = ui::text(QStringLiteral("بدون سعر، حدّده في الكتالوج"), 0.9, -1,
                                      ui::colors::amber);
                hint->setObjectName(QStringLiteral("noPriceHint"));
                layout->addWidget(hint);
            }
            // The checked state is set before `toggled` is connected, so restoring a selection
            // does not call `tick`.
            box->setChecked(panel ? form_.panels.contains(id) : form_.tests.contains(id));
            connect(box, &QCheckBox::toggled, this,
                    [this, panel, id](bool on) { tick(panel, id, on); });
            rowsLayout_->addWidget(row);
            rows_.push_back({panel, id, item, row, box});
        }
    };
    add(panels(catalog_), true);
    add(tests(catalog_), false);
    rowsLayout_->addStretch();
    // As tall as its rows, up to 320; a scroll area alone would shrink to a couple of rows.
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("scanList"))) {
        scroll->setMinimumHeight(std::min(320, rowsBox_->sizeHint().height()));
    }
    // Keyed on the tests list only, so a catalogue holding just panels still shows the empty
    // notice.
    emptyCatalog_->setVisible(tests(catalog_).empty());
    // Ids that left the catalogue are no longer selected.
    auto keep = [this](OrderedIds& ids, bool panel) {
        // For example, tests {3, 5}, where only test 3 still has a row, become {3}.
        std::erase_if(ids.ids, [this, panel](qint64 id) {
            return std::none_of(rows_.begin(), rows_.end(), [id, panel](const Row& r) {
                return r.panel == panel && r.id == id;
            });
        });
    };
    keep(form_.tests, false);
    keep(form_.panels, true);
    // Reapplies the current search to the new rows, then redraws the chips and total for the
    // pruned selection.
    filterRows();
    selectionChanged();
}

// Only hides rows, so a selected item that the search hides stays selected and counted.
void DeskScreen::filterRows() {
    const QString search = search_->value();
    for (Row& r : rows_) {
        r.widget->setVisible(matchesSearch(r.item, search));
    }
}

// Runs on every checkbox toggle. `OrderedIds` does the adding and removing, and the chips follow
// its order.
void DeskScreen::tick(bool panel, qint64 id, bool on) {
    OrderedIds& ids = panel ? form_.panels : form_.tests;
    if (on) {
        ids.add(id);
    } else {
        ids.remove(id);
    }
    selectionChanged();
}

// Rebuilds the chips and prep cards from scratch on each call; the section title shows tests plus
// panels, so 2 tests and 1 panel give 3.
void DeskScreen::selectionChanged() {
    scansTitle_->setText(
        QStringLiteral("الأشعة (%1)").arg(form_.tests.size() + form_.panels.size()));
    clearLayout(chipsBox_->layout());
    clearLayout(prepBox_->layout());
    const auto items = selectedItems(catalog_, form_);
    // The catalogue's packages are told apart by identity, as the chips and prep cards list them.
    auto isPanel = [this](const json::Object* item) {
        for (const json::Value& v : panels(catalog_)) {
            if (&v.get_object() == item) {
                return true;
            }
        }
        return false;
    };
    for (const json::Object* item : items) {
        const bool panel = isPanel(item);
        const qint64 id = itemId(*item);
        auto* chip = new QToolButton;
        chip->setObjectName(QStringLiteral("chip-%1-%2").arg(panel ? "panel" : "test").arg(id));
        chip->setProperty("kind", "chip");
        chip->setText(json::string(*item, "name"));
        chip->setIcon(ui::icon(QStringLiteral("close"), ui::colors::navy, 16));
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chip->setToolTip(QStringLiteral("إزالة"));
        // When the item has a row, unchecking its box lets `toggled` do the removal through
        // `tick`; without a row, it calls `tick` directly.
        connect(chip, &QToolButton::clicked, this, [this, panel, id] {
            for (Row& r : rows_) {
                if (r.panel == panel && r.id == id) {
                    r.box->setChecked(false);
                    return;
                }
            }
            tick(panel, id, false);
        });
        chipsBox_->layout()->addWidget(chip);
        const QString prep = json::string(*item, "prep");
        // A prep card appears only when the item's "prep" text is not blank after trimming.
        if (!prep.trimmed().isEmpty()) {
            QFrame* card = ui::card(nullptr, ui::colors::amber, 0.15);
            card->setObjectName(QStringLiteral("prepCard"));
            auto* row = new QHBoxLayout(card);
            auto* icon = new QLabel;
            icon->setPixmap(ui::iconPixmap(QStringLiteral("info"), ui::colors::amber, 22));
            row->addWidget(icon, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->addWidget(ui::text(QStringLiteral("تحضير ") + json::string(*item, "name"), 1,
                                      QFont::DemiBold));
            auto* body = new QLabel(prep);
            body->setWordWrap(true);
            texts->addWidget(body);
            row->addLayout(texts, 1);
            prepBox_->layout()->addWidget(card);
        }
    }
    chipsBox_->setVisible(!items.empty());
    // Last, because the selection just changed and the total depends on it.
    refreshTotal();
}

// The label switches between the patient's share, when a company is set, and the plain total.
void DeskScreen::refreshTotal() {
    const QString amount = Fmt::money(total());
    total_->setText(form_.company ? QStringLiteral("على المريض ") + amount
                                  : QStringLiteral("الإجمالي ") + amount);
}

// Null item data (index 0) means no company; otherwise the company object is found in the
// catalogue by id, and an id no longer listed also ends with no company. The member number shows
// only with a company, and the discount field only without one.
void DeskScreen::chooseCompany(int index) {
    const QVariant data = company_->itemData(index);
    std::optional<json::Object> chosen;
    if (!data.isNull()) {
        for (const json::Value& c : companies(catalog_)) {
            if (c.is_object() && itemId(c.get_object()) == data.toLongLong()) {
                chosen = c.get_object();
                break;
            }
        }
    }
    const bool changed = chosen != form_.company;
    form_.company = chosen;
    memberNo_->setVisible(form_.company.has_value());
    discount_->setVisible(!form_.company.has_value());
    // The extras widget depends on the company, so it is rebuilt only when the company actually
    // changes; leaving a company also drops the company grade kept in the extras.
    if (changed) {
        if (!form_.company) {
            extras_->update([](DeskExtras& e) { e.companyGrade.reset(); });
        }
        rebuildExtras();
    }
    refreshTotal();
}

// The old fields are hidden at once and freed later, because this can run inside a signal from the
// combo box.
void DeskScreen::rebuildExtras() {
    if (extrasFields_) {
        extrasFields_->hide();
        extrasFields_->deleteLater();
    }
    extrasFields_ = new DeskExtrasFields(extras_, form_.company);
    extrasHolder_->addWidget(extrasFields_);
    // Tab walks the new section between the member number and the discount, as it is laid out.
    QWidget* previous = memberNo_->edit();
    for (QWidget* w : extrasFields_->findChildren<QWidget*>()) {
        if (w->focusPolicy() & Qt::TabFocus) {
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    QWidget::setTabOrder(previous, discount_->edit());
}

// Each keystroke cancels the pending timer, so the look-up runs only 400 ms after the last change.
// Text under three characters after trimming clears the results and starts nothing; for example,
// "01" clears and "012" schedules a look-up. The phone and name fields share this timer, so the
// field edited last decides the query.
void DeskScreen::scheduleLookup(const QString& text) {
    lookupTimer_.reset();
    const QString q = text.trimmed();
    if (q.size() < 3) {
        setResults({});
        return;
    }
    const QString query = asciiDigits(q);
    lookupTimer_ = timers_->start(400, [this, query] {
        [](QPointer<DeskScreen> self, QString q) -> QCoro::Task<void> { co_await self->lookup(q); }(
                                                     this, query);
    });
}

// Sends the query as the "q" parameter. A failed request is swallowed, and an answer is dropped
// when the screen is gone or a patient was picked while it ran. Non-object entries in "data" are
// skipped.
QCoro::Task<void> DeskScreen::lookup(QString q) {
    QPointer<DeskScreen> self(this);
    auto client = scope_.read(apiClientProvider);
    const QString path = basePath() + QStringLiteral("/lab-desk/patients");
    std::optional<json::Object> query = json::Object();
    (*query)["q"] = json::fromQString(q);
    json::Object answer;
    try {
        answer = co_await client->get(path, query);
    } catch (...) {
        co_return;  // a failed look-up leaves the results as they were
    }
    if (!self || self->form_.patient) {
        co_return;
    }
    std::vector<json::Object> results;
    if (const json::Array* data = json::array(answer, "data")) {
        for (const json::Value& v : *data) {
            if (v.is_object()) {
                results.push_back(v.get_object());
            }
        }
    }
    self->setResults(std::move(results));
}

// All results are stored, but only the first five get a button; the box hides when there are none.
void DeskScreen::setResults(std::vector<json::Object> results) {
    results_ = std::move(results);
    clearLayout(resultsBox_->layout());
    for (size_t i = 0; i < results_.size() && i < 5; ++i) {
        const json::Object& r = results_[i];
        auto* row = new QPushButton;
        row->setObjectName(QStringLiteral("lookupResult"));
        row->setProperty("kind", "text");
        row->setIcon(ui::icon(QStringLiteral("schedule"), ui::colors::navy, 20));
        const QString phone = json::string(r, "phone");
        row->setText(json::string(r, "name") +
                     (phone.isEmpty() ? QString() : QStringLiteral("  ") + phone));
        // A copy of the row goes into the lambda so the button stays valid after `results_` is
        // replaced.
        const json::Object patient = r;
        connect(row, &QPushButton::clicked, this, [this, patient] { selectPatient(patient); });
        resultsBox_->layout()->addWidget(row);
    }
    resultsBox_->setVisible(!results_.empty());
}

// Stopping the timer prevents a new look-up from starting; a request already sent is dropped by
// the patient check in `lookup`.
void DeskScreen::selectPatient(const json::Object& patient) {
    form_.patient = patient;
    lookupTimer_.reset();
    setResults({});
    showPatient();
}

// The info line joins the phone, the age and the app flag, skipping any that are missing, so a
// patient with no phone shows only the age and app parts.
void DeskScreen::showPatient() {
    newPatient_->setVisible(!form_.patient);
    patientCard_->setVisible(form_.patient.has_value());
    if (!form_.patient) {
        return;
    }
    const json::Object& p = *form_.patient;
    patientName_->setText(json::string(p, "name"));
    QStringList parts;
    const QString phone = json::string(p, "phone");
    if (!phone.isEmpty()) {
        parts << phone;
    }
    if (const json::Value* age = json::find(p, "age")) {
        parts << QStringLiteral("%1 سنة").arg(json::textForm(*age));
    }
    if (json::boolean(p, "has_app")) {
        parts << QStringLiteral("عنده التطبيق");
    }
    patientInfo_->setText(parts.join(QStringLiteral(" · ")));
}

// Validation runs on the same form snapshot that is sent. The exception is only captured inside
// the catch, so that `self` can be checked before any widget is touched.
QCoro::Task<void> DeskScreen::save() {
    QPointer<DeskScreen> self(this);
    const DeskForm current = form();
    if (const auto problem = saveProblem(current)) {
        ui::showInfo(this, *problem);
        co_return;
    }
    const json::Value body = saveBody(current);
    auto client = scope_.read(apiClientProvider);
    const QString path = basePath() + QStringLiteral("/lab-desk/orders");
    json::Object answer;
    std::exception_ptr failure;
    try {
        answer = co_await client->post(path, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;  // the screen went while the save ran: its answer has nowhere to go
    }
    if (failure) {
        ui::showError(self, failure);  // the form and its reference stay for another try
        co_return;
    }
    // The form is cleared before the dialog opens, so the dialog shows the server's answer, not
    // the old fields.
    self->clear();
    refreshProviderOrders(self->scope_);
    // Uses the "data" object when the answer wraps the order in one, else the answer itself.
    const json::Object* order = json::object(answer, "data");
    self->openSaved(order ? *order : answer);
}

// The dialog is parented to the window, modal, and deleted on close. Its connections use the
// dialog as context, so they end with it. The lambdas capture the scope and router by pointer
// rather than `this`.
void DeskScreen::openSaved(json::Object order) {
    const QString id =
        json::find(order, "id") ? json::textForm(*json::find(order, "id")) : QString();
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("deskSavedDialog"));
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setMinimumWidth(380);
    const QString title = QStringLiteral("سُجِّل ") + json::string(order, "code");
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = ui::text(title, 1.2, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("savedTitle"));
    layout->addWidget(heading);
    // A missing key gives an empty string in the summary rather than failing.
    auto sent = [&order](const char* key) {
        const json::Value* v = json::find(order, key);
        return v ? json::textForm(*v) : QString();
    };
    auto* summary = new QLabel(
        QStringLiteral("الإجمالي %1 ج · المدفوع %2 ج").arg(sent("total"), sent("paid_amount")));
    summary->setObjectName(QStringLiteral("savedSummary"));
    layout->addWidget(summary);
    auto* buttons = new QHBoxLayout;
    auto* print = new QPushButton(ui::icon(QStringLiteral("print"), ui::colors::teal, 18),
                                  QStringLiteral("اطبع الإيصال"));
    print->setObjectName(QStringLiteral("savedPrint"));
    print->setProperty("kind", "text");
    auto* openOrder = new QPushButton(QStringLiteral("افتح الطلب"));
    openOrder->setObjectName(QStringLiteral("savedOpen"));
    openOrder->setProperty("kind", "text");
    auto* next = new QPushButton(QStringLiteral("مريض جديد"));
    next->setObjectName(QStringLiteral("savedNew"));
    next->setProperty("kind", "filled");
    // As the default button, "new patient" is what Enter activates; it only closes the dialog,
    // since the form was already cleared.
    next->setDefault(true);
    buttons->addWidget(print);
    buttons->addWidget(openOrder);
    buttons->addWidget(next);
    layout->addLayout(buttons);
    cells::Scope* scope = &scope_;
    const QString receipt = basePath() + QStringLiteral("/orders/%1/receipt-link").arg(id);
    connect(print, &QPushButton::clicked, dialog, [dialog, scope, receipt] {
        // The print coroutine holds the dialog through a `QPointer`, so `openPrintLink` can tell
        // whether the dialog was closed while the link was fetched.
        [](QPointer<QDialog> d, cells::Scope* s, QString path) -> QCoro::Task<void> {
            co_await ui::openPrintLink(d, *s, path);
        }(dialog, scope, receipt);
    });
    ui::Router* router = &router_;
    connect(openOrder, &QPushButton::clicked, dialog, [dialog, router, id] {
        dialog->close();
        router->push(QStringLiteral("/orders/") + id);
    });
    connect(next, &QPushButton::clicked, dialog, &QDialog::close);
    dialog->open();
}

// Resets every field, selection, patient, company and extra, then issues a new client reference.
// It is used both by the clear button and after a successful save.
void DeskScreen::clear() {
    for (ui::TextField* f :
         {name_, phone_, age_, referred_, discount_, paid_, search_, memberNo_}) {
        f->setValue(QString());
    }
    form_.tests = {};
    form_.panels = {};
    for (Row& r : rows_) {
        // Blocking signals keeps each uncheck from running `tick` and `selectionChanged` once per
        // row; the final `selectionChanged` redraws everything once.
        const QSignalBlocker block(r.box);
        r.box->setChecked(false);
    }
    form_.gender.reset();
    for (QAbstractButton* b : gender_->buttons()) {
        b->setChecked(false);
    }
    form_.patient.reset();
    showPatient();
    // `setCurrentIndex` does not emit `activated`, so `chooseCompany(0)` is called to drop the
    // company and rebuild the extras.
    company_->setCurrentIndex(0);
    chooseCompany(0);
    extras_->clear();
    lookupTimer_.reset();
    setResults({});
    form_.clientRef = newClientRef();
    selectionChanged();
}

}  // namespace zuvo::desk
