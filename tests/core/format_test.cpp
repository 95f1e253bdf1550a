/*
 * Checks the Egyptian Arabic text helpers: Fmt turns numbers, money, dates and order states into
 * display strings, and the validators return nullopt or an error message for phone, email and
 * required fields. Each table compares a call's result with an exact string, so any change in
 * digits, separators or wording fails here.
 */
#include <gtest/gtest.h>

#include "format.h"

using namespace zuvo;

namespace {

TEST(FmtTest, NumbersAndMoneyInEgyptianArabic) {
    struct Case {
        QString got, expected;
    };
    // Numbers use Arabic-Indic digits. n rounds to a whole number, so 2.5 gives ٣ rather than ٢,
    // and two pads to at least two digits. money adds the ٬ grouping and ٫ decimal mark, and
    // decimals follow the input, not the rounded value: 1500 shows none, but 999.999 rounds to
    // 1000 and still shows ٫٠٠. A negative amount starts with U+061C, the Arabic letter mark,
    // before the minus. moneyOr formats numbers and numeric strings as money and gives a dash for
    // other text, null, a missing value and booleans.
    const Case cases[] = {
        {Fmt::n(7), "٧"},
        {Fmt::n(1234567), "١٢٣٤٥٦٧"},
        {Fmt::n(2.5), "٣"},
        {Fmt::n(0.4), "٠"},
        {Fmt::two(5), "٠٥"},
        {Fmt::two(42), "٤٢"},
        {Fmt::two(123), "١٢٣"},
        {Fmt::money(1500), "١٬٥٠٠ ج.م"},
        {Fmt::money(12.5), "١٢٫٥٠ ج.م"},
        {Fmt::money(0), "٠ ج.م"},
        {Fmt::money(1234567.891), "١٬٢٣٤٬٥٦٧٫٨٩ ج.م"},
        {Fmt::money(999.999), "١٬٠٠٠٫٠٠ ج.م"},
        {Fmt::money(-250), "\u061C-٢٥٠ ج.م"},
        {Fmt::moneyOr(json::Value(250)), Fmt::money(250)},
        {Fmt::moneyOr(json::Value(99.5)), Fmt::money(99.5)},
        {Fmt::moneyOr(json::Value("250")), Fmt::money(250)},
        {Fmt::moneyOr(json::Value("12.50")), Fmt::money(12.5)},
        {Fmt::moneyOr(json::Value("abc")), "—"},
        {Fmt::moneyOr(json::Value(nullptr)), "—"},
        {Fmt::moneyOr(nullptr), "—"},
        {Fmt::moneyOr(json::Value(true)), "—"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(FmtTest, DatesUseArabicNamesWithAsciiDigitsExceptTheMonth) {
    const QDateTime evening(QDate(2026, 3, 1), QTime(21, 7), Qt::LocalTime);    // a Sunday
    const QDateTime morning(QDate(2026, 12, 15), QTime(0, 30), Qt::LocalTime);  // a Tuesday
    const QDateTime noon(QDate(2026, 6, 5), QTime(12, 0), Qt::LocalTime);       // a Friday
    // Day and hour keep ASCII digits on a 12-hour clock: 00:30 reads 12:30 with the morning marker
    // and 12:00 reads 12:00 with the evening one. Only month() writes the year in Arabic-Indic
    // digits.
    EXPECT_EQ(Fmt::dateTime(evening), "1 مارس، 9:07 م");
    EXPECT_EQ(Fmt::dateTime(morning), "15 ديسمبر، 12:30 ص");
    EXPECT_EQ(Fmt::dateTime(noon), "5 يونيو، 12:00 م");
    EXPECT_EQ(Fmt::day(evening), "الأحد 1 مارس");
    EXPECT_EQ(Fmt::day(morning), "الثلاثاء 15 ديسمبر");
    EXPECT_EQ(Fmt::day(noon), "الجمعة 5 يونيو");
    EXPECT_EQ(Fmt::month(evening), "مارس ٢٠٢٦");
}

TEST(FmtTest, OrderStatusWording) {
    struct Case {
        const char* status;
        const char* fulfilment;
        bool diagnostic, radiology;
        QString text;
    };
    // pending and preparing change wording with the facility flags, dispatched with the fulfilment
    // and the radiology flag, and an unknown status such as on_hold comes back unchanged.
    const Case cases[] = {
        {"pending", "", true, true, "بانتظار رد المركز"},
        {"pending", "", true, false, "بانتظار رد المعمل"},
        {"pending", "", false, false, "بانتظار رد الصيدلية"},
        {"quoted", "", true, true, "تم التسعير، راجعه ووافق عليه"},
        {"accepted", "", true, true, "تم القبول"},
        {"preparing", "", true, true, "قيد التجهيز"},
        {"preparing", "", false, false, "قيد التحضير"},
        {"dispatched", "delivery", true, true, "مع المندوب في الطريق"},
        {"dispatched", "home_visit", true, true, "الفريق في الطريق"},
        {"dispatched", "home_visit", true, false, "مندوب السحب في الطريق"},
        {"dispatched", "pickup", false, false, "جاهز للاستلام"},
        {"dispatched", "branch_visit", true, true, "أُجريت الأشعة والتقرير قيد الكتابة"},
        {"dispatched", "branch_visit", true, false, "جاري العمل على العينة"},
        {"completed", "", true, true, "تم"},
        {"completed", "", false, false, "تم التسليم"},
        {"rejected", "", true, true, "مرفوض"},
        {"expired", "", true, true, "انتهت المهلة"},
        {"cancelled", "", true, true, "ملغي"},
        {"on_hold", "", true, true, "on_hold"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fmt::orderStatus(c.status, c.fulfilment, c.diagnostic, c.radiology), c.text)
            << c.status << " " << c.fulfilment;
    }
    // An unknown fulfilment value comes back as given.
    const std::tuple<const char*, bool, QString> fulfilments[] = {
        {"home_visit", true, "أشعة في المنزل"},
        {"branch_visit", true, "زيارة المركز"},
        {"delivery", true, "توصيل حتى المنزل"},
        {"pickup", false, "استلام من الصيدلية"},
        {"home_visit", false, "سحب منزلي"},
        {"branch_visit", false, "زيارة المعمل"},
        {"drone", true, "drone"},
    };
    for (const auto& [value, radiology, text] : fulfilments) {
        EXPECT_EQ(Fmt::fulfilment(value, radiology), text) << value;
    }
}

TEST(ValidatorsTest, PhoneEmailAndRequired) {
    const QString phoneMessage = "اكتب رقم موبايل مصري صحيح";
    // Accepted forms include the local 11 digits, the number without its leading 0, the 20 and 200
    // prefixes, a plus with spaces, dashes and Arabic-Indic digits. 015 passes but 013 fails, so
    // the digit after 01 is checked; 10 or 12 local digits fail.
    const std::pair<const char*, bool> phones[] = {
        {"01012345678", true},   {"1012345678", true},       {"201012345678", true},
        {"2001012345678", true}, {"+20 101 234 5678", true}, {"٠١٢٢٣٤٥٦٧٨٩", true},
        {"0101-234-5678", true}, {"01512345678", true},      {"01312345678", false},
        {"0101234567", false},   {"010123456789", false},    {"", false},
    };
    for (const auto& [phone, ok] : phones) {
        EXPECT_EQ(phoneField(QString::fromUtf8(phone)),
                  ok ? std::nullopt : std::optional<QString>(phoneMessage))
            << phone;
    }
    EXPECT_EQ(phoneField(std::nullopt), phoneMessage);

    // Emails are trimmed first, so a blank one gets the missing-value message rather than the
    // invalid one; a domain with no dot, a space or a second @ is invalid.
    const std::pair<const char*, std::optional<QString>> emails[] = {
        {"owner@noor.eg", std::nullopt},
        {"  a.b@c.d.eg ", std::nullopt},
        {"", QString("اكتب البريد الإلكتروني")},
        {"   ", QString("اكتب البريد الإلكتروني")},
        {"owner@noor", QString("البريد الإلكتروني غير صحيح")},
        {"ow ner@noor.eg", QString("البريد الإلكتروني غير صحيح")},
        {"a@b@c.eg", QString("البريد الإلكتروني غير صحيح")},
    };
    for (const auto& [email, message] : emails) {
        EXPECT_EQ(emailField(QString::fromUtf8(email)), message) << email;
    }
    EXPECT_EQ(emailField(std::nullopt), "اكتب البريد الإلكتروني");

    // Whitespace alone counts as empty, and a second argument replaces the default message.
    EXPECT_EQ(requiredField(QString("   ")), "هذا الحقل مطلوب");
    EXPECT_EQ(requiredField(std::nullopt, "اكتب الاسم"), "اكتب الاسم");
    EXPECT_EQ(requiredField(QString(" x ")), std::nullopt);
}

TEST(ValidatorsTest, DigitFoldingTouchesOnlyArabicIndicDigits) {
    // Only ٠ to ٩ are folded; the Extended Arabic-Indic ۴۵ stay, and folding twice changes nothing
    // more.
    EXPECT_EQ(asciiDigits("كود ٠١٢٣٤٥٦٧٨٩ و ۴۵ و 7"), "كود 0123456789 و ۴۵ و 7");
    EXPECT_EQ(asciiDigits(asciiDigits("٣")), "3");
}

}  // namespace
