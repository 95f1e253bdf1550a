/*
 * Exercises a provider's order page, quote editor, result upload sheet and courier picker.
 * OrderPageTest starts its own development server per test, points the module at it through an
 * environment variable, injects fake plug-ins and signs in through the session controller. Helpers
 * open an order by pushing its route over the list and wait for it to load; others poll the event
 * loop for dialogs and status changes. The courier test instead uses a scripted server with canned
 * replies, overrides the API client in a bare scope and checks the request bodies it recorded.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app.h"
#include "format.h"
#include "kit/messages.h"
#include "kit/platform.h"
#include "kit/views.h"
#include "module.h"
#include "provider_orders/order_list.h"
#include "provider_orders/order_tile.h"
#include "provider_orders/provider_order_screen.h"
#include "provider_orders/provider_orders_screen.h"
#include "provider_orders/provider_quote_screen.h"
#include "provider_orders/result_upload_sheet.h"
#include "providers.h"
#include "router/router.h"
#include "routes.h"
#include "support/async.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugins.h"
#include "support/scripted_server.h"
#include "zuvo/runtime/plugins.h"

using namespace zuvo;
using zuvo::test::processEvents;
using zuvo::test::run;

namespace {

// Polls in 10 ms slices, then evaluates done() once more, so callers can assert on the returned
// value.
template <class Pred>
bool waitFor(Pred done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        processEvents(10);
    }
    return done();
}

// Up to 50 rounds of 10 ms event processing, looking for a visible top-level widget with this
// object name; returns null if none appears.
QWidget* openDialog(const char* name) {
    for (int i = 0; i < 50; ++i) {
        processEvents(10);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String(name) && w->isVisible()) {
                return w;
            }
        }
    }
    return nullptr;
}

// An empty string when there is no current snack bar or it is not a QLabel.
QString snackText(QWidget* w) {
    auto* bar = qobject_cast<QLabel*>(ui::currentSnackBar(w));
    return bar ? bar->text() : QString();
}

// The module signed in as the demo centre's owner, on a fresh demo database per test.
class OrderPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        // Set before startModule so the module's API client reads this server's URL.
        qputenv("ZUVO_API_BASE_URL", server.baseUrl().toUtf8());
        fakes.registerIn(registry);
        view.reset(startModule({}, QStringLiteral(ZUVO_SOURCE_ASSETS_DIR), &registry));
        app = static_cast<ZuvoRadiologyApp*>(view.get());
        view->resize(1200, 800);
        view->show();
        // Waits for the sign-in route, then signs in through the session controller rather than
        // the form.
        ASSERT_TRUE(waitFor([this] { return router().location() == "/login"; }));
        run(cells::controllerOf(app->scope(), sessionProvider)
                ->login("owner@alnour.test", "owner-1234"));
        processEvents(50);
    }
    void TearDown() override {
        // The module is destroyed before the variable is unset; the server member is destroyed
        // after TearDown.
        view.reset();
        processEvents();
        qunsetenv("ZUVO_API_BASE_URL");
    }

    ui::Router& router() { return *app->scope().read(routerProvider); }
    // Pushing over /orders puts the order page on top of the list. Several order screens may
    // exist, so the visible one with this id is chosen and awaited until its order has loaded. The
    // result is null when none matches.
    ui::ProviderOrderScreen* openOrder(qint64 id) {
        router().go("/orders");
        router().push(QStringLiteral("/orders/%1").arg(id));
        ui::ProviderOrderScreen* screen = nullptr;
        for (auto* s : view->findChildren<ui::ProviderOrderScreen*>()) {
            if (s->orderId() == id && s->isVisible()) {
                screen = s;
            }
        }
        if (screen) {
            waitFor([screen] { return screen->order().has_value(); });
        }
        return screen;
    }
    // Waits up to 5 s for the loaded order to reach the given status, then returns the screen's
    // order as it stands.
    Order reload(ui::ProviderOrderScreen* screen, const char* status) {
        waitFor(
            [&] { return screen->order() && screen->order()->status == QLatin1String(status); });
        return *screen->order();
    }
    // A patient-side demo command on the server's database.
    bool demo(const QStringList& args) {
        // Runs the server binary against the same database with extra arguments. It succeeds only
        // when the process exits with code 0 within 20 s.
        QProcess p;
        p.start(QStringLiteral(ZUVO_DEVSERVER_BIN), QStringList{"--db", server.dbPath()} + args);
        return p.waitForFinished(20000) && p.exitCode() == 0;
    }

    DevServer server;
    zuvo::test::FakePlugins fakes;
    runtime::PluginRegistry registry;
    std::unique_ptr<QWidget> view;
    ZuvoRadiologyApp* app = nullptr;
};

TEST_F(OrderPageTest, PastTheDeadlineNeitherQuoteNorReject) {
    // Order 5 is past its deadline, so the page shows the expiry text and neither action button.
    auto* screen = openOrder(5);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>("actionText")->text(), "انتهت المهلة، سيُلغى تلقائيًا");
    EXPECT_EQ(screen->findChild<QPushButton*>("quoteButton"), nullptr);
    EXPECT_EQ(screen->findChild<QPushButton*>("rejectButton"), nullptr);
}

TEST_F(OrderPageTest, RejectionNeedsAReasonAndSendsItTrimmed) {
    auto* screen = openOrder(1);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->findChild<QPushButton*>("rejectButton"), nullptr);
    // reject() waits on the reason dialog. "  ab  " is two characters once trimmed and leaves the
    // dialog open; the second reason is saved trimmed and shown in the closed note.
    auto flow = screen->reject();
    QWidget* dialog = openDialog("reasonDialog");
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QPlainTextEdit*>("reasonField");
    field->setPlainText("  ab  ");
    QTest::mouseClick(dialog->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    processEvents(20);
    EXPECT_TRUE(dialog->isVisible()) << "a reason under three characters is refused";
    field->setPlainText("  جهاز الرنين في الصيانة  ");
    QTest::mouseClick(dialog->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    run(std::move(flow));
    const Order o = reload(screen, "rejected");
    EXPECT_EQ(o.rejectionReason, QString("جهاز الرنين في الصيانة"));
    EXPECT_TRUE(
        waitFor([screen] { return screen->findChild<QLabel*>("closedNoteText") != nullptr; }));
    EXPECT_EQ(screen->findChild<QLabel*>("closedNoteText")->text(),
              "سبب الرفض: جهاز الرنين في الصيانة");
}

TEST_F(OrderPageTest, CompletingWithoutResultsAsksWithTheDangerousButtonAndForces) {
    auto* screen = openOrder(13);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->order()->status, "dispatched");
    ASSERT_TRUE(screen->order()->results.empty());
    EXPECT_EQ(screen->findChild<ui::BusyButton*>("advanceButton")->text(), "سُلِّم التقرير");
    // Order 13 is dispatched with no results, so completing it asks with a danger-styled button
    // and then completes anyway.
    auto flow = screen->advance();
    QWidget* dialog = openDialog("dialog");
    ASSERT_NE(dialog, nullptr);
    auto* confirm = dialog->findChild<QPushButton*>("confirmButton");
    EXPECT_EQ(confirm->text(), "أكمل بدون نتيجة");
    EXPECT_TRUE(confirm->property("danger").toBool());
    QTest::mouseClick(confirm, Qt::LeftButton);
    run(std::move(flow));
    reload(screen, "completed");
    EXPECT_TRUE(waitFor([screen] {
        auto* l = screen->findChild<QLabel*>("noResults");
        return l && l->text() == "اكتمل الطلب دون إرسال نتيجة للمريض.";
    }));

    // Order 12 has results, so the confirmation is plain; backing out leaves it dispatched.
    auto* withResult = openOrder(12);
    ASSERT_FALSE(withResult->order()->results.empty());
    auto second = withResult->advance();
    dialog = openDialog("dialog");
    ASSERT_NE(dialog, nullptr);
    confirm = dialog->findChild<QPushButton*>("confirmButton");
    EXPECT_EQ(confirm->text(), "تأكيد");
    EXPECT_FALSE(confirm->property("danger").toBool());
    QTest::mouseClick(dialog->findChild<QPushButton*>("backButton"), Qt::LeftButton);
    run(std::move(second));
    EXPECT_EQ(withResult->order()->status, "dispatched") << "backing out sends nothing";
}

TEST_F(OrderPageTest, PaidInFullShowsNoPaymentRow) {
    auto* screen = openOrder(11);
    ASSERT_NE(screen, nullptr);
    const Order& o = *screen->order();
    // Order 11 is paid in full, so the prepaid line says paid and no payment row exists.
    ASSERT_TRUE(o.total && o.paidAmount >= *o.total && *o.total > 0);
    EXPECT_EQ(screen->findChild<QLabel*>("prepaidLine")->text(), "مدفوع");
    EXPECT_EQ(screen->findChild<QWidget*>("visitPayment"), nullptr);
}

TEST_F(OrderPageTest, QuoteEditorChecksThenSendsTheOffer) {
    router().go("/orders");
    router().push("/orders/2");
    router().push("/orders/2/quote");
    auto* screen = view->findChild<ui::ProviderQuoteScreen*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitFor([screen] { return screen->editor() != nullptr; }));
    ui::QuoteEditor* editor = screen->editor();
    const int startLines = editor->lineCards();
    // A quote with a single line offers no delete button; after adding a line, at least two exist.
    if (startLines == 1) {
        EXPECT_EQ(editor->findChild<QWidget*>("deleteLine"), nullptr)
            << "one line cannot be deleted";
    }
    editor->addLine();
    processEvents();
    EXPECT_GE(editor->findChildren<QWidget*>("deleteLine").size(), 2);
    auto names = editor->findChildren<QLineEdit*>("lineName");
    auto prices = editor->findChildren<QLineEdit*>("linePrice");
    // Empty names are filled. The first price is written in Arabic-Indic digits and the rest as
    // 250.
    for (int i = 0; i < names.size(); ++i) {
        if (names[i]->text().isEmpty()) {
            names[i]->setText(QStringLiteral("أشعة رقم %1").arg(i + 1));
        }
        prices[i]->setText(i == 0 ? "٥٠٠" : "250");
    }
    // Sending is refused until a contract choice is made, and again when rejecting with the reason
    // " x ". Accepting then sends, and the page returns to the order.
    run(editor->send());
    EXPECT_EQ(snackText(view.get()), "راجع الكارنيه واختر قبول التعاقد أو رفضه.");
    editor->findChild<QRadioButton*>("rejectContract")->setChecked(true);
    editor->findChild<QLineEdit*>("contractReason")->setText(" x ");
    run(editor->send());
    EXPECT_EQ(snackText(view.get()), "اكتب سبب رفض التعاقد ليعرفه المريض.");
    editor->findChild<QRadioButton*>("acceptContract")->setChecked(true);
    const QuoteBreakdown b = editor->totals();
    EXPECT_GT(b.cover, 0);
    EXPECT_EQ(editor->findChild<QLabel*>("patientTotal")->text(), Fmt::money(b.patient()));
    run(editor->send());
    processEvents(50);
    EXPECT_EQ(router().location(), "/orders/2") << "back to the order after sending";
    auto* page = view->findChild<ui::ProviderOrderScreen*>();
    ASSERT_NE(page, nullptr);
    const Order quoted = reload(page, "quoted");
    EXPECT_EQ(quoted.contractStatus(), QString("accepted"));
}

TEST_F(OrderPageTest, ResultSheetLimitsFilesAndSendsThem) {
    auto* screen = openOrder(10);
    ASSERT_NE(screen, nullptr);
    // The sheet is built directly on the screen's order instead of being opened through the page.
    ui::ResultUploadSheet sheet(app->scope(), app->scope().read(ordersContextProvider),
                                *screen->order(), view.get());
    sheet.show();
    using zuvo::test::FakeFileSelection;
    // The first pick adds two files of 1000 and 1048576 bytes. The second offers six, but only
    // three fit under the five-file limit. A third pick is refused with the limit message. Media
    // types follow the file extensions.
    fakes.files->answers.push_back({FakeFileSelection::file("a.pdf", QByteArray(1000, 'x')),
                                    FakeFileSelection::file("b.png", QByteArray(1048576, 'x'))});
    run(sheet.pickFiles());
    std::vector<runtime::PickedFile> six;
    for (int i = 0; i < 6; ++i) {
        six.push_back(FakeFileSelection::file(QStringLiteral("scan%1.jpg").arg(i), "jpeg"));
    }
    fakes.files->answers.push_back(six);
    run(sheet.pickFiles());
    ASSERT_EQ(sheet.files().size(), 5u) << "two picked, then only the first three of six";
    EXPECT_EQ(sheet.files()[2].name, "scan0.jpg");
    EXPECT_EQ(sheet.files()[0].mediaType, "application/pdf");
    EXPECT_EQ(sheet.files()[1].mediaType, "image/png");
    QStringList sizes;
    for (QLabel* l : sheet.findChildren<QLabel*>("fileSize")) {
        if (!l->isHidden()) {
            sizes << l->text();
        }
    }
    EXPECT_TRUE(sizes.contains("1 ك.ب"));
    EXPECT_TRUE(sizes.contains("1.0 م.ب"));
    run(sheet.pickFiles());
    EXPECT_EQ(snackText(&sheet), "الحد الأقصى 5 ملفات.");
    // The fake records each request, so the dialog title can be checked.
    EXPECT_EQ(fakes.files->asks.back().title, "اختر ملفات النتيجة");

    run(sheet.send());
    // Uploading keeps the order accepted and adds a result holding all five files.
    const Order o = reload(screen, "accepted");
    EXPECT_TRUE(waitFor([&] { return screen->order() && !screen->order()->results.empty(); }));
    EXPECT_EQ(screen->order()->results.back().files.size(), 5u);
}

TEST_F(OrderPageTest, AMarketplaceOrderWalksFromNewToCompleted) {
    // Walks order 3: quote every line at 300 and send, then let the demo command accept the quote
    // as the patient. refreshProviderOrders makes the page reload. The walk then uploads a report,
    // advances through preparing and dispatched, confirms completion, and finds the order's tile
    // on the fourth tab.
    auto* screen = openOrder(3);
    ASSERT_NE(screen, nullptr);
    router().push("/orders/3/quote");
    auto* quote = view->findChild<ui::ProviderQuoteScreen*>();
    ASSERT_TRUE(waitFor([quote] { return quote->editor() != nullptr; }));
    for (QLineEdit* price : quote->editor()->findChildren<QLineEdit*>("linePrice")) {
        price->setText("300");
    }
    for (QLineEdit* name : quote->editor()->findChildren<QLineEdit*>("lineName")) {
        if (name->text().isEmpty()) {
            name->setText("أشعة مقطعية");
        }
    }
    run(quote->editor()->send());
    screen = view->findChild<ui::ProviderOrderScreen*>();
    reload(screen, "quoted");
    ASSERT_TRUE(demo({"--accept-quote", "3"}));
    refreshProviderOrders(app->scope());
    reload(screen, "accepted");

    ui::ResultUploadSheet sheet(app->scope(), app->scope().read(ordersContextProvider),
                                *screen->order(), view.get());
    fakes.files->answers.push_back({zuvo::test::FakeFileSelection::file("report.pdf", "%PDF-1.4")});
    run(sheet.pickFiles());
    run(sheet.send());
    for (const char* next : {"preparing", "dispatched"}) {
        run(screen->advance());
        reload(screen, next);
    }
    auto finish = screen->advance();
    QWidget* dialog = openDialog("dialog");
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    run(std::move(finish));
    reload(screen, "completed");

    router().go("/orders");
    auto* lists = view->findChild<ui::ProviderOrdersScreen*>();
    ASSERT_NE(lists, nullptr);
    lists->tabs()->setCurrentIndex(3);
    EXPECT_TRUE(waitFor([lists] {
        for (auto* tile : lists->list(OrderGroup::past)->findChildren<ui::OrderTile*>()) {
            if (tile->orderId() == 3) {
                return true;
            }
        }
        return false;
    }));
}

// The courier picker, against a scripted server: a courier no longer listed reads "ليس بعد".
TEST(CourierPickerTest, AnUnlistedCourierShowsNotYetAndChoosingOneAssigns) {
    zuvo::test::ScriptedServer server;
    // Courier 99 is not in the courier list, so the picker falls back to its "not yet" entry.
    server.respondTo(
        "GET", "/api/provider/5/orders/8",
        {200,
         R"({"data":{"id":8,"type":"radiology","status":"accepted","fulfilment":"home_visit","courier_id":99}})"});
    server.respondTo(
        "GET", "/api/provider/5/couriers",
        {200, R"({"data":[{"user_id":41,"name":"أحمد سمير"},{"user_id":42,"name":"كريم"}]})"});
    server.respondTo("POST", "/api/provider/5/orders/8/assign", {200, R"({"data":{"id":8}})"});
    // Only the API client is overridden, pointed at the scripted server; it still takes the
    // scope's token storage.
    cells::Scope scope({apiClientProvider.overrideWith([&server](cells::Ref& ref) {
        return std::make_shared<ApiClient>(ref.watch(tokenStorageProvider),
                                           ApiClientOptions{server.url() + "/api"});
    })});
    auto client = scope.read(apiClientProvider);
    OrdersContext context{FacilityType::radiology,
                          std::make_shared<ProviderOrderRepository>(client, 5),
                          std::make_shared<ProviderRepository>(client, 5)};
    ui::Router router;
    ui::ProviderOrderScreen screen(scope, router, context, 8);
    screen.QWidget::show();
    ASSERT_TRUE(waitFor([&] { return screen.findChild<QComboBox*>("courierPicker") != nullptr; }));
    auto* picker = screen.findChild<QComboBox*>("courierPicker");
    EXPECT_EQ(picker->currentText(), "ليس بعد");
    // Collects the bodies posted to the assign endpoint, in the order the server received them.
    auto assigned = [&server] {
        std::vector<std::string> bodies;
        for (const auto& r : server.requests()) {
            if (r.path == "/api/provider/5/orders/8/assign") {
                bodies.push_back(r.body);
            }
        }
        return bodies;
    };
    // Assigning courier 41 and then clearing the courier sends user_id 41, then null.
    run(screen.assignCourier(41));
    run(screen.assignCourier(std::nullopt));
    EXPECT_EQ(assigned(), (std::vector<std::string>{R"({"user_id":41})", R"({"user_id":null})"}));
}

}  // namespace
