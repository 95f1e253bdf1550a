/*
 * Tests screen helpers: the payment summary line, the messaging link builder, the field-asking
 * dialog and an authorised image with no token. The dialog test starts askFields, lets events run
 * so the dialog appears, edits and clicks it through object names, then drives the returned task
 * to its end with run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "format.h"
#include "kit/helpers.h"
#include "providers.h"
#include "support/async.h"

using namespace zuvo;
using zuvo::test::processEvents;

namespace {

TEST(ScreenHelpers, PaymentLine) {
    struct Case {
        double paid, pending, total;
        QString text;
    };
    // Cases cover fully paid, partly paid with some pending, nothing paid, a zero total, and
    // pending only.
    const Case cases[] = {
        {500, 0, 500, "مدفوع"},
        {200, 300, 500, "دُفع " + Fmt::money(200) + " · " + Fmt::money(300) + " بانتظار التأكيد"},
        {0, 0, 500, "لم يُدفَع بعد"},
        {0, 0, 0, "لم يُدفَع بعد"},
        {0, 100, 500, Fmt::money(100) + " بانتظار التأكيد"},
    };
    for (const auto& c : cases) {
        // The streamed paid and pending values label any failing case.
        EXPECT_EQ(paymentLine(c.paid, c.pending, c.total), c.text) << c.paid << ' ' << c.pending;
    }
}

TEST(ScreenHelpers, WhatsAppLinkKeepsDigitsAndEncodesTheMessage) {
    // The link base comes from the environment and is unset at the end so it does not carry into
    // later tests.
    qputenv("ZUVO_WHATSAPP_URL", "https://chat.example/");
    EXPECT_EQ(whatsAppLink("010 1234-5678", "أهلا & مرحبا #1").toString(QUrl::FullyEncoded),
              "https://chat.example/201012345678?text=%D8%A3%D9%87%D9%84%D8%A7%20%26%20%D9%85%D8%B1"
              "%D8%AD%D8%A8%D8%A7%20%231");
    // "+20 100 000 0000" loses its plus sign and spaces, giving the path "/201000000000".
    EXPECT_EQ(whatsAppLink("+20 100 000 0000", "x").path(), "/201000000000");
    qunsetenv("ZUVO_WHATSAPP_URL");
}

QDialog* openDialog(const QString& name) {
    // Only visible top-level widgets count; nullptr when none matches or the match is not a
    // QDialog.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible()) {
            return qobject_cast<QDialog*>(w);
        }
    }
    return nullptr;
}

TEST(ScreenHelpers, AskFieldsConvertsDigitsOnlyInNumericFields) {
    QWidget host;
    host.show();
    ui::AskFieldsOptions options;
    options.numbers = {"amount"};
    options.initial = {{"note", "  ١٥ "}};
    auto asked = ui::askFields(&host, {{"amount", "المبلغ"}, {"note", "ملاحظة"}, {"empty", "فارغ"}},
                               "تحصيل", options);
    // Gives the dialog time to open before the test looks for it.
    processEvents(20);
    QDialog* dialog = openDialog("askFieldsDialog");
    ASSERT_NE(dialog, nullptr);
    // Padded digits from another script: the numeric field is expected trimmed and converted to
    // "1500".
    dialog->findChild<QLineEdit*>("field-amount")->setText(" ١٥٠٠ ");
    dialog->findChild<QPushButton*>("askFieldsConfirm")->click();
    const auto values = zuvo::test::run(std::move(asked));
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(values->value("amount"), "1500");
    // The non-numeric note is trimmed but keeps its original digits.
    EXPECT_EQ(values->value("note"), "١٥");
    // A field that was never filled still appears in the result, with an empty value.
    EXPECT_TRUE(values->contains("empty"));
    EXPECT_EQ(values->value("empty"), "");

    auto backedOut = ui::askFields(&host, {{"a", "a"}}, "t");
    processEvents(20);
    // Leaving by the back button ends the task with no value at all.
    openDialog("askFieldsDialog")->findChild<QPushButton*>("askFieldsBack")->click();
    EXPECT_FALSE(zuvo::test::run(std::move(backedOut)).has_value());
}

TEST(ScreenHelpers, AuthImageWithoutATokenMakesNoRequest) {
    cells::Scope scope;
    // With no token, the image stays waiting and sends no request even after 50 ms of events.
    ui::AuthImage image(scope, 1, 64);
    processEvents(50);
    EXPECT_EQ(image.state(), ui::AuthImage::State::waiting);
    EXPECT_EQ(image.requests(), 0);
}

}  // namespace
