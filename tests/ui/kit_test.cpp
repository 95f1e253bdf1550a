/*
 * Exercises the shared UI kit widgets inside a visible 800x600 parent window: the snack bar that
 * showError and showInfo place on a screen, the busy button that runs a coroutine action, the
 * countdown label, the async view that switches between spinner, content and error, and the
 * confirm and reason dialogs. Each dialog test starts a coroutine that opens a dialog. It then
 * finds the visible dialog by object name through openDialog after pumping events, clicks or types
 * into it, and drives the coroutine to completion with run to read its answer. Clock::setForTest
 * swaps the time source and is reset to nullptr before the test ends.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "api/api_exception.h"
#include "clock.h"
#include "kit/dialogs.h"
#include "kit/messages.h"
#include "kit/views.h"
#include "support/async.h"

using namespace zuvo;
using namespace zuvo::ui;
using zuvo::test::processEvents;
using zuvo::test::run;

namespace {

// Gives each test a shown top-level widget, so snack bars and dialogs have a visible parent to
// attach to.
class KitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(800, 600);
        window.show();
    }
    QWidget window;
};

// An ApiException would show its own message, but the second call with a plain runtime_error
// replaces it. Exactly one snack bar must be left, carrying the generic fallback text with kind
// error rather than the internal detail.
TEST_F(KitTest, ASecondMessageReplacesTheFirstAtOnce) {
    showError(&window, std::make_exception_ptr(ApiException("الأولى")));
    showError(&window, std::make_exception_ptr(std::runtime_error("internal detail")));
    processEvents();
    const auto bars = window.findChildren<QLabel*>(QStringLiteral("snackBar"));
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0]->text(), "حدثت مشكلة. حاول مرة أخرى.");
    EXPECT_EQ(bars[0]->property("kind").toString(), "error");

    // showInfo needs no event pumping before currentSnackBar finds the new bar, which is marked
    // with kind info.
    showInfo(&window, "تم الحفظ.");
    auto* info = qobject_cast<QLabel*>(currentSnackBar(&window));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text(), "تم الحفظ.");
    EXPECT_EQ(info->property("kind").toString(), "info");
    showInfo(nullptr, "لا أحد");  // no screen: nothing happens
}

TEST_F(KitTest, BusyButtonIsDisabledWhileRunningAndUsableAfterAFailure) {
    int runs = 0;
    bool release = false;
    // The action counts its runs and polls every 5 ms until release is set, so the first press
    // stays in flight while the busy state is checked; once released it throws.
    BusyButton button("احفظ", [&]() -> QCoro::Task<void> {
        ++runs;
        while (!release) {
            QTimer t;
            t.setSingleShot(true);
            t.start(5);
            co_await t;
        }
        throw ApiException("رُفض");
    });
    button.setParent(&window);
    button.show();

    // press hands back the action's task without the test awaiting it, so the button is already
    // busy here while the action waits on its timer.
    QCoro::Task<void> first = button.press();
    EXPECT_TRUE(button.isBusy());
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(button.text().isEmpty()) << "the spinner replaces the label";
    run(button.press());  // a press while busy does nothing
    // runs staying at 1 shows the second press did not call the action again.
    EXPECT_EQ(runs, 1);

    release = true;
    // Setting release ends the polling loop and the throw reaches the first press's task; the
    // button must restore its label and enabled state even though the action failed.
    EXPECT_THROW(run(std::move(first)), ApiException);
    EXPECT_FALSE(button.isBusy());
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.text(), "احفظ");

    QTest::mouseClick(&button, Qt::LeftButton);  // a failure that escapes a click is shown
    // The click path is not awaited by the test, so 50 ms of events let the action finish and its
    // ApiException message reach a snack bar on the window.
    processEvents(50);
    auto* bar = qobject_cast<QLabel*>(currentSnackBar(&window));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), "رُفض");
}

TEST_F(KitTest, ClosingTheScreenWhileTheActionRunsIsHarmless) {
    // The button has no parent and is deleted while its 30 ms timer is pending; the test passes as
    // long as finishing the task afterwards neither crashes nor throws.
    auto* button = new BusyButton("احفظ", []() -> QCoro::Task<void> {
        QTimer t;
        t.setSingleShot(true);
        t.start(30);
        co_await t;
    });
    QCoro::Task<void> press = button->press();
    delete button;
    run(std::move(press));
    SUCCEED();
}

// textFor takes the deadline, the current time, a prefix and the expired text. Hours appear only
// when at least an hour is left, and minutes and seconds are padded to two digits: 61 seconds
// gives 01:01, 90*60+5 gives 1:30:05, and zero or negative gives the expired text.
TEST(CountdownTest, FormatsTheTimeLeft) {
    const QDateTime now(QDate(2026, 12, 15), QTime(10, 0), Qt::LocalTime);
    struct Case {
        qint64 secondsLeft;
        QString text;
    };
    const Case cases[] = {
        {90 * 60, "مهلة التسعير: ١:٣٠:٠٠"}, {90 * 60 + 5, "مهلة التسعير: ١:٣٠:٠٥"},
        {59 * 60, "مهلة التسعير: ٥٩:٠٠"},   {61, "مهلة التسعير: ٠١:٠١"},
        {0, "انتهت المهلة، سيُلغى تلقائيًا"}, {-30, "انتهت المهلة، سيُلغى تلقائيًا"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountdownText::textFor(now.addSecs(c.secondsLeft), now,
                                         "مهلة التسعير:", "انتهت المهلة، سيُلغى تلقائيًا"),
                  c.text);
    }
    // The widget reads the injected clock.
    QDateTime fake = now;
    // The lambda captures fake by reference, so changing fake later moves the clock the label
    // reads.
    Clock::setForTest([&] { return fake; });
    CountdownText label(now.addSecs(3), "العرض صالح لـ", "العرض انتهى");
    EXPECT_EQ(label.text(), "العرض صالح لـ ٠٠:٠٣");
    // Four seconds on is past the three-second deadline, so refresh must switch the label to the
    // expired text.
    fake = now.addSecs(4);
    label.refresh();
    EXPECT_EQ(label.text(), "العرض انتهى");
    // The fake clock points at a local that is about to go away, so it must not stay installed for
    // later tests.
    Clock::setForTest(nullptr);
}

TEST_F(KitTest, AsyncViewKeepsDataWhileReloading) {
    auto* content = new QLabel;
    int retries = 0;
    AsyncView view(
        content, [&] { ++retries; }, &window);
    // apply copies the data into the content label; setValue calls it when a value is present.
    const auto apply = std::function<void(const int&)>(
        [content](const int& n) { content->setText(QString::number(n)); });
    using V = cells::AsyncValue<int>;
    view.setValue(V::loading(), apply);
    EXPECT_TRUE(view.isShowingSpinner());
    view.setValue(V::data(3), apply);
    EXPECT_TRUE(view.isShowingContent());
    // loading(3) is a reload that still carries the previous value, so the content page stays
    // current instead of the spinner.
    view.setValue(V::loading(3), apply);
    EXPECT_TRUE(view.isShowingContent()) << "a reload keeps the data on screen";
    // A failure that carries earlier data still switches to the error view, which shows the
    // ApiException message.
    view.setValue(V::failure(std::make_exception_ptr(ApiException("تعذّر")), 3), apply);
    EXPECT_EQ(view.currentWidget(), view.errorView());
    EXPECT_EQ(view.errorView()->message(), "تعذّر");
    // The retry button inside the error view calls the callback given to the constructor.
    QTest::mouseClick(view.errorView()->findChild<QPushButton*>("retryButton"), Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    // For an exception that is not an ApiException, the third argument supplies the message the
    // error view shows.
    view.setValue(V::failure(std::make_exception_ptr(std::runtime_error("x"))), apply,
                  "تعذّر تحميل الأرقام.");
    EXPECT_EQ(view.errorView()->message(), "تعذّر تحميل الأرقام.");
}

// Finds the dialog a task opened, once the event loop has shown it.
template <class T = QDialog>
T* openDialog(const char* name) {
    // Pumping 10 ms lets the coroutine reach the point where it shows the dialog.
    processEvents(10);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name) && w->isVisible()) {
            // The search stops at the first visible name match; qobject_cast gives nullptr if that
            // match is not a T.
            return qobject_cast<T*>(w);
        }
    }
    // Falls back to every widget, so a visible match that is not among the top-level widgets is
    // still found.
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() == QLatin1String(name) && w->isVisible()) {
            return qobject_cast<T*>(w);
        }
    }
    return nullptr;
}

TEST_F(KitTest, ConfirmDialogAnswers) {
    for (const bool confirm : {true, false}) {
        // Each pass opens a fresh dialog: clicking confirmButton must resolve true and backButton
        // false, and the confirm button is flagged danger both times.
        auto answer = confirmDialog(&window, "حذف الملف؟", "احذف", "تأكيد");
        QDialog* dialog = openDialog("dialog");
        ASSERT_NE(dialog, nullptr);
        QPushButton* button =
            dialog->findChild<QPushButton*>(confirm ? "confirmButton" : "backButton");
        EXPECT_TRUE(dialog->findChild<QPushButton*>("confirmButton")->property("danger").toBool());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(run(std::move(answer)), confirm);
    }
    // With the extra false argument, pressing Escape closes the dialog and the answer is false.
    auto dismissed = confirmDialog(&window, "حذف الملف؟", "احذف", "تأكيد", false);
    QDialog* dialog = openDialog("dialog");
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(run(std::move(dismissed)));
}

TEST_F(KitTest, AskForReasonChecksTheLengthOnlyWhenRequired) {
    struct Case {
        bool required;
        QString typed;
        bool pressConfirm;
        std::optional<QString> result;
        bool stuck;  // the dialog refused and stayed open
    };
    // The length check runs on trimmed text: "  ab  " is six characters but trims to two and is
    // refused. Text that passes is returned untrimmed, and pressing back gives nullopt even when
    // the text would pass.
    const Case cases[] = {
        {true, "abc", true, QString("abc"), false},
        {true, "  ab  ", true, std::nullopt, true},
        {false, "", true, QString(""), false},
        {false, " تأخر ", true, QString(" تأخر "), false},
        {true, "abc", false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto answer = askForReason(&window, "ارفض", "السبب", "رفض الطلب", c.required);
        QDialog* dialog = openDialog("reasonDialog");
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QPlainTextEdit*>("reasonField");
        field->setPlainText(c.typed);
        QTest::mouseClick(
            dialog->findChild<QPushButton*>(c.pressConfirm ? "confirmButton" : "backButton"),
            Qt::LeftButton);
        processEvents(10);
        // A refused press leaves the dialog open with the error shown; the test types one more
        // character, checks the error hides, and backs out so the task still resolves to nullopt.
        if (c.stuck) {
            auto* error = dialog->findChild<QLabel*>("reasonError");
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_FALSE(error->isHidden());
            EXPECT_EQ(error->text(), "اكتب السبب (٣ حروف على الأقل).");
            field->setPlainText(c.typed + "x");  // typing clears the error
            EXPECT_TRUE(error->isHidden());
            QTest::mouseClick(dialog->findChild<QPushButton*>("backButton"), Qt::LeftButton);
        }
        EXPECT_EQ(run(std::move(answer)), c.result) << c.typed.toStdString();
    }
}

}  // namespace
