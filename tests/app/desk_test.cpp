/*
 * Checks the reception desk: first its pure rules (totals, save validation, request body shape,
 * role tabs and shortcut chips) on hand-made forms, then DeskScreen against a local server that
 * can inject faults. The fixture starts one server per suite and publishes its URL through an
 * environment variable. Each test clears faults, builds a scope whose timer source is hand-driven
 * and whose plug-ins are fakes, signs in, and shows the screen until its content loads. Phone
 * lookups, pricing, saving with a lost response, and closing mid-request are exercised through
 * widgets found by object name.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "desk/desk_screen.h"
#include "format.h"
#include "kit/form.h"
#include "kit/platform.h"
#include "kit/views.h"
#include "providers.h"
#include "repositories.h"
#include "router/router.h"
#include "staff_session.h"
#include "support/async.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugins.h"
#include "timers.h"

using namespace zuvo;
using namespace zuvo::desk;
using zuvo::test::processEvents;
using zuvo::test::run;

namespace {

// The catalog has three tests: one priced by a number, one by a numeric string and one with a null
// price. It also has one company with id 9, whose discount and cover percentages come from the
// arguments through QString::arg.
json::Object catalogWith(double discount, double cover) {
    return json::parse(QStringLiteral(R"({
        "tests": [{"id": 1, "name": "CT", "price": 200}, {"id": 2, "name": "MRI", "price": "300"},
                  {"id": 3, "name": "PET", "price": null}],
        "panels": [],
        "companies": [{"id": 9, "name": "Co", "discount_percent": %1, "cover_percent": %2}]
    })")
                           .arg(discount)
                           .arg(cover)
                           .toUtf8())
        ->as_object();
}

// A form that passes every check: tests 1 and 2 (200 and 300 in catalogWith), a name, a phone
// written in Arabic-Indic digits and a client reference.
DeskForm twoScans() {
    DeskForm f;
    f.tests.add(1);
    f.tests.add(2);
    f.name = "منى";
    f.phone = "٠١٠١٢٣";
    f.clientRef = "1-2";
    return f;
}

TEST(DeskRules, TotalsWithAndWithoutACompany) {
    const json::Object catalog = catalogWith(10, 80);
    DeskForm f = twoScans();
    // Without a company, 200 + 300 = 500, less the typed 50, gives 450. With the 10%/80% company,
    // 500 × 0.9 = 450 and 20% of that is 90. A typed 600 gives 500 − 600 = −100.
    f.discount = "٥٠";
    EXPECT_DOUBLE_EQ(deskTotal(catalog, f), 450);
    f.company = companies(catalog)[0].as_object();
    EXPECT_DOUBLE_EQ(deskTotal(catalog, f), 90) << "the typed discount is ignored with a company";
    f.company.reset();
    f.discount = "600";
    EXPECT_DOUBLE_EQ(deskTotal(catalog, f), -100) << "not clamped";
}

TEST(DeskRules, ChecksRunInOrder) {
    struct Case {
        std::function<void(DeskForm&)> change;
        std::optional<QString> problem;
    };
    // Each case makes one change to a valid form and expects the first problem found, or none. A
    // blank phone is accepted once a patient is selected; 13 digits fail the national-id length
    // check. "5o" (letter o) and "inf" count as malformed numbers, 12.5 is a valid age, and the
    // discount is still parsed when a company is set.
    const Case cases[] = {
        {[](DeskForm& f) { f.tests = {}; }, "اختر فحص أشعة واحدًا على الأقل."},
        {[](DeskForm& f) { f.name = " م "; }, "اكتب اسم المريض وموبايله."},
        {[](DeskForm& f) { f.phone = "  "; }, "اكتب اسم المريض وموبايله."},
        {[](DeskForm& f) {
             f.phone = "";
             f.patient = json::Object{{"id", 4}};
         },
         std::nullopt},
        {[](DeskForm& f) { f.extras.nationalId = "١٢٣٤٥٦٧٨٩٠١٢٣"; }, "الرقم القومي 14 رقمًا."},
        {[](DeskForm& f) { f.extras.email = "a.b"; }, "البريد الإلكتروني غير صحيح."},
        {[](DeskForm& f) { f.discount = "5o"; }, "توجد خانة أرقام مكتوبة بشكل غير صحيح."},
        {[](DeskForm& f) { f.paid = "inf"; }, "توجد خانة أرقام مكتوبة بشكل غير صحيح."},
        {[](DeskForm& f) { f.age = "12.5"; }, std::nullopt},
        {[](DeskForm& f) {
             f.company = json::Object{{"id", 9}};
             f.discount = "x";
         },
         "توجد خانة أرقام مكتوبة بشكل غير صحيح."},
    };
    // Each case starts from a fresh form, so the changes never accumulate; the index is printed to
    // identify a failing case.
    for (size_t i = 0; i < std::size(cases); ++i) {
        DeskForm f = twoScans();
        cases[i].change(f);
        EXPECT_EQ(saveProblem(f), cases[i].problem) << i;
    }
}

// Joins the keys in iteration order, so comparing the result with a string also checks the key
// order.
QString keys(const json::Object& o) {
    QStringList k;
    for (const auto& e : o) {
        k << QString::fromUtf8(e.key().data(), int(e.key().size()));
    }
    return k.join(',');
}

TEST(DeskRules, TheSaveBodyKeepsItsKeysInOrder) {
    DeskForm f = twoScans();
    f.gender = "female";
    f.age = "١٢.٥";
    f.paid = "٤٥٠";
    f.discount = "50";
    f.referredBy = " د. علي ";
    f.extras.nationalId = "٢٩٠٠١٠١٠١٢٣٤٥٦";
    f.extras.discountCard = "C1";
    // With no patient selected, the body carries name and phone; the Arabic-Indic digits in phone,
    // national id and paid come out as ASCII.
    json::Object body = saveBody(f);
    EXPECT_EQ(keys(body),
              "name,phone,gender,test_ids,panel_ids,discount,paid,method,referred_by,client_ref,"
              "age_unit,national_id,discount_card,result_delivery")
        << "an age of 12.5 is not sent";
    EXPECT_EQ(body["phone"], "010123");
    EXPECT_EQ(body["national_id"], "29001010123456");
    EXPECT_EQ(body["paid"].as_double(), 450.0);

    // Selecting a patient replaces name, phone and gender with patient_id. A company adds
    // company_id and member_no and drops discount and discount_card. A ready time adds
    // referral_letter and ready_at, formatted as year-month-day hour:minute.
    f.patient = json::Object{{"id", 4}, {"name", "x"}};
    f.company = json::Object{{"id", 9}};
    f.memberNo = " M-7 ";
    f.age = "40";
    f.extras.readyAt = QDateTime(QDate(2025, 3, 5), QTime(9, 5));
    body = saveBody(f);
    EXPECT_EQ(keys(body),
              "patient_id,test_ids,panel_ids,company_id,member_no,paid,method,referred_by,"
              "client_ref,age_unit,national_id,result_delivery,referral_letter,ready_at")
        << "a selected patient sends patient_id only; a company hides discount and card";
    EXPECT_EQ(body["ready_at"], "2025-03-05 09:05");
    EXPECT_EQ(body["referral_letter"], false);
}

TEST(DeskRules, WhoSeesTheDeskAndItsShortcuts) {
    // The doctor gets the worklist, staff roles get the desk, and any other role (including an
    // empty one) gets the notice.
    EXPECT_EQ(deskTabFor("doctor"), DeskTab::worklist);
    for (const char* role : {"owner", "manager", "receptionist", "cashier", "technician"}) {
        EXPECT_EQ(deskTabFor(role), DeskTab::desk) << role;
    }
    for (const char* role : {"pharmacist", "delivery", ""}) {
        EXPECT_EQ(deskTabFor(role), DeskTab::notice) << role;
    }
    auto all = [](const QString&) { return true; };
    auto labels = [](const std::vector<DeskShortcut>& s) {
        QStringList l;
        for (const auto& x : s) {
            l << x.target;
        }
        return l.join(',');
    };
    // The predicate stands for which screens exist. With all of them, the owner gets five chips,
    // reception only the shift and the doctor two.
    EXPECT_EQ(labels(deskShortcuts("owner", all)), "/worklist,/scans,/companies,/packages,/shift");
    EXPECT_EQ(labels(deskShortcuts("receptionist", all)), "/shift");
    EXPECT_EQ(labels(deskShortcuts("doctor", all)), "/worklist,/scans");
    EXPECT_EQ(labels(deskShortcuts("owner", [](const QString& t) { return t == "/scans"; })),
              "/scans")
        << "only chips whose screens exist";
}

// The desk against the local server, signed in as the receptionist, with hand-driven timers.
class DeskScreenTest : public ::testing::Test {
  protected:
    // One server for the whole suite, started with fault injection. Its URL is exported before any
    // scope reads the API base.
    static void SetUpTestSuite() {
        server_ = new DevServer;
        ASSERT_TRUE(server_->startWithFaults());
        qputenv("ZUVO_API_BASE_URL", server_->baseUrl().toUtf8());
    }
    static void TearDownTestSuite() {
        delete server_;
        qunsetenv("ZUVO_API_BASE_URL");
    }

    void SetUp() override {
        // Faults set by an earlier test would otherwise still apply.
        server_->clearFaults();
        fakes.registerIn(registry);
        // The timer override shares the fixture's ManualTimers, so debounce delays pass only when
        // a test calls advance. The registry override hands the module the fake plug-ins.
        scope = std::make_unique<cells::Scope>(std::vector<cells::Override>{
            timerSourceProvider.overrideWithValue(std::shared_ptr<TimerSource>(timers)),
            ui::pluginRegistryProvider.overrideWithValue(&registry),
        });
        // Signs in before the screen is built, so the screen starts with a session; the centre id
        // used in fault paths is read afterwards.
        run(cells::controllerOf(*scope, sessionProvider)
                ->login("reception@alnour.test", "reception-1234"));
        centre = scope->read(centreIdProvider);
        screen = new DeskScreen(*scope, router, "receptionist");
        screen->resize(800, 1200);
        screen->show();
        waitFor([this] { return view()->isShowingContent(); });
    }
    void TearDown() override {
        // The screen goes first, and events are pumped so deferred deletions and late callbacks
        // run while the scope still exists.
        delete screen;
        processEvents(20);
        scope.reset();
        processEvents(20);
    }

    // Polls the event loop in 10 ms slices until done() holds or ms elapse; a timeout is silent,
    // so callers assert afterwards.
    static void waitFor(const std::function<bool()>& done, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) {
            processEvents(10);
        }
    }
    ui::AsyncView* view() { return screen->findChild<ui::AsyncView*>(); }
    template <class T = QWidget>
    T* child(const QString& name) {
        return screen->findChild<T*>(name);
    }
    QLineEdit* edit(const QString& field) { return child<ui::TextField>(field)->edit(); }
    QList<QPushButton*> results() {  // rows being replaced are hidden until deleted
        QList<QPushButton*> shown;
        for (auto* b :
             child<QWidget>("lookupResults")->findChildren<QPushButton*>("lookupResult")) {
            if (!b->isHidden()) {
                shown << b;
            }
        }
        return shown;
    }
    // The last visible saved-visit dialog among the window's children, or null if none is visible.
    QDialog* savedDialog() {
        QDialog* found = nullptr;
        for (QDialog* d : screen->window()->findChildren<QDialog*>("deskSavedDialog")) {
            if (d->isVisible()) {
                found = d;
            }
        }
        return found;
    }
    // Reads the server's SQLite file directly, read-only, and counts the desk orders carrying this
    // client reference. The reference is bound as transient text, so SQLite copies it.
    int visitsWith(const QString& clientRef) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(server_->dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT COUNT(*) FROM orders WHERE client_ref = ? AND source = 'desk'",
                           -1, &st, nullptr);
        const QByteArray ref = clientRef.toUtf8();
        sqlite3_bind_text(st, 1, ref.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        const int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    }

    static inline DevServer* server_ = nullptr;
    test::FakePlugins fakes;
    runtime::PluginRegistry registry;
    // Shared ownership lets the scope's override and the test drive the same timer object.
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::unique_ptr<cells::Scope> scope;
    ui::Router router;
    qint64 centre = 0;
    DeskScreen* screen = nullptr;
};

TEST_F(DeskScreenTest, LooksUpAfter400msWithAsciiDigits) {
    // Two characters schedule nothing. A third schedules a lookup 400 ms later, so 399 ms is not
    // enough. A further keystroke restarts the wait, and 1 ms more after another 399 fires it. The
    // query sent uses ASCII digits.
    edit("deskPhone")->setText("٠١");
    EXPECT_EQ(timers->pending(), 0) << "two characters: nothing is scheduled";
    edit("deskPhone")->setText("٠١٠");
    timers->advance(399);
    processEvents(100);
    EXPECT_TRUE(results().isEmpty());
    edit("deskPhone")->setText("٠١٠٩");  // another keystroke restarts the wait
    timers->advance(399);
    EXPECT_EQ(timers->pending(), 1);
    timers->advance(1);
    waitFor([this] { return !results().isEmpty(); });
    ASSERT_EQ(results().size(), 1) << "the demo patient whose phone holds 0109";
    EXPECT_TRUE(results()[0]->text().contains("01098765432"));

    // Choosing a result clears the list, shows the selected-patient card and stores the patient in
    // the form.
    results()[0]->click();
    EXPECT_TRUE(results().isEmpty());
    EXPECT_FALSE(child("selectedPatient")->isHidden());
    EXPECT_TRUE(screen->form().patient.has_value());
}

TEST_F(DeskScreenTest, APricelessScanCannotBeTickedAndAllWritesTwoDecimals) {
    QCheckBox* priceless = nullptr;
    // The priceless scan is found by its label, since its object name is not relied on.
    for (QCheckBox* box : screen->findChildren<QCheckBox*>()) {
        if (box->text() == "مسح ذري على العظام") {
            priceless = box;
        }
    }
    ASSERT_NE(priceless, nullptr);
    EXPECT_FALSE(priceless->isEnabled());
    EXPECT_EQ(priceless->parentWidget()->findChild<QLabel*>("noPriceHint")->text(),
              "بدون سعر، حدّده في الكتالوج");

    // 150 + 300 − 50 = 400; "pay all" then fills the paid field with two decimals.
    child<QCheckBox>("test-1")->setChecked(true);  // 150
    child<QCheckBox>("test-8")->setChecked(true);  // 300, with a preparation note
    edit("deskDiscount")->setText("٥٠");
    EXPECT_EQ(child<QLabel>("deskTotal")->text(), "الإجمالي " + Fmt::money(400));
    EXPECT_EQ(child("prepCards")->findChildren<QWidget*>("prepCard").size(), 1);
    child<QPushButton>("deskPayAll")->click();
    EXPECT_EQ(edit("deskPaid")->text(), "400.00");

    // Typing a search that leaves one match and pressing Enter ticks that test.
    edit("deskSearch")->setText("us-thy");
    emit edit("deskSearch")->returnPressed();
    EXPECT_TRUE(child<QCheckBox>("test-9")->isChecked()) << "Enter ticks the single match";
}

TEST_F(DeskScreenTest, SavesOnceSelectsACompanyAndClearsTheForm) {
    edit("deskPhone")->setText("01012");
    timers->advance(400);
    waitFor([this] { return !results().isEmpty(); });
    ASSERT_FALSE(results().isEmpty());
    results()[0]->click();
    child<QCheckBox>("test-1")->setChecked(true);  // 150
    child<QCheckBox>("test-2")->setChecked(true);  // 150
    auto* company = child<QComboBox>("deskCompany");
    // setCurrentIndex does not emit activated, so the test emits it to act like a user choice.
    company->setCurrentIndex(1);  // 10% discount, 80% cover
    emit company->activated(1);
    // Not rounded before display, as the total is defined: 300 less 10%, then 20% of it.
    EXPECT_EQ(child<QLabel>("deskTotal")->text(),
              "على المريض " + Fmt::money(300 * (1 - 10.0 / 100) * (1 - 80.0 / 100)));
    EXPECT_TRUE(child("deskDiscount")->isHidden());
    child<QAbstractButton>("method-card")->click();
    const QString ref = screen->form().clientRef;

    // The server commits the first save but its answer is lost; the second press gets the
    // same visit back.
    ASSERT_TRUE(server_->setFault("POST", QString("/api/provider/%1/lab-desk/orders").arg(centre),
                                  502, 0, 1, true));
    // The first save fails on the client side while the server keeps the row. The form and
    // reference survive, so the second press resends the same reference and the count stays at
    // one.
    run(screen->save());
    EXPECT_EQ(screen->form().clientRef, ref) << "a failed save keeps the form and reference";
    EXPECT_EQ(screen->form().tests.size(), 2u);
    EXPECT_EQ(visitsWith(ref), 1);
    run(screen->save());
    EXPECT_EQ(visitsWith(ref), 1) << "pressed again: still one visit";

    QDialog* dialog = savedDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QLabel*>("savedTitle")->text().startsWith("سُجِّل RX-"));
    EXPECT_EQ(dialog->findChild<QLabel*>("savedSummary")->text(), "الإجمالي 54 ج · المدفوع 0 ج");
    // The visit is an order of the centre now, in its lists, with the patient's share as total.
    const auto orders =
        run(scope->read(ordersContextProvider).orders->list(QStringList{"accepted"}));
    const QString code = dialog->findChild<QLabel*>("savedTitle")->text().section(' ', 1);
    auto listed = std::find_if(orders.begin(), orders.end(),
                               [&code](const Order& o) { return o.code == code; });
    ASSERT_NE(listed, orders.end()) << code.toStdString();
    EXPECT_EQ(listed->source, "desk");
    EXPECT_EQ(listed->total, std::optional<double>(54));

    // Printing opens the receipt URL through the fake link plug-in, which records it.
    dialog->findChild<QPushButton*>("savedPrint")->click();
    waitFor([this] { return !fakes.links->opened.empty(); });
    ASSERT_EQ(fakes.links->opened.size(), 1u);
    const QUrl receipt = fakes.links->opened[0];
    EXPECT_TRUE(receipt.path().startsWith("/api/receipts/"));
    // "New" resets the form except for the payment method and issues a new client reference.
    dialog->findChild<QPushButton*>("savedNew")->click();

    const DeskForm after = screen->form();
    EXPECT_FALSE(after.patient || after.company || after.gender);
    EXPECT_TRUE(after.tests.empty());
    EXPECT_EQ(after.method, "card") << "the payment method is kept";
    EXPECT_NE(after.clientRef, ref);
}

TEST_F(DeskScreenTest, ClosingWhileALookupOrASaveIsInFlightDropsTheAnswer) {
    const QString base = QString("/api/provider/%1/lab-desk/").arg(centre);
    // Both the lookup and the save are made to answer late. The test passes if nothing crashes
    // when the answers land after the screen is deleted.
    ASSERT_TRUE(server_->setFault("GET", base + "patients", 0, 300));
    ASSERT_TRUE(server_->setFault("POST", base + "orders", 0, 300));
    edit("deskPhone")->setText("01012");
    timers->advance(400);
    edit("deskName")->setText("منى علي");
    child<QCheckBox>("test-1")->setChecked(true);
    auto saving = screen->save();
    processEvents(50);
    delete screen;
    // Nulling the pointer makes TearDown's delete a no-op.
    screen = nullptr;
    run(std::move(saving));
    processEvents(600);  // both answers arrive after the screen has gone
    SUCCEED();
}

}  // namespace
