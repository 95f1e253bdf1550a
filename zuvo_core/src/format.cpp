/*
 * Turns numbers, money amounts, dates and order or fulfilment codes into Arabic display text, and
 * checks form fields. Number text is built in stages: wholeDigits writes ASCII digits with
 * optional grouping, arabicDigits swaps them for Arabic-Indic ones, and withSign adds the minus
 * mark in front; money also adds a two-digit fraction and currencySuffix. Month and weekday names
 * come from fixed tables indexed from QDate; dateTime and day keep ASCII digits, while month
 * converts its year. The status and fulfilment mappings return an unknown code unchanged. The
 * validators return nullopt for acceptable input, else the message to show.
 */
#include "format.h"

#include <QRegularExpression>
#include <cmath>

namespace zuvo {

namespace {

// These separators are inserted into ASCII digit strings before arabicDigits runs; they are not
// '0' to '9', so the digit conversion leaves them untouched.
const QChar kDecimal(0x066B);   // ٫
const QChar kGrouping(0x066C);  // ٬
// ar_EG writes negative numbers with an Arabic letter mark before the hyphen.
const QString kMinus = QStringLiteral("\u061C-");

// Twelve names in calendar order, read by monthName at index month() - 1.
const char* const kMonths[] = {"يناير", "فبراير", "مارس",   "أبريل",  "مايو",   "يونيو",
                               "يوليو", "أغسطس",  "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};
// Indexed by Qt's day of week: 1 = Monday … 7 = Sunday.
const char* const kWeekdays[] = {"",       "الاثنين", "الثلاثاء", "الأربعاء",
                                 "الخميس", "الجمعة",  "السبت",    "الأحد"};

// Expects a valid date, whose month() is 1 to 12, so the index stays inside kMonths.
QString monthName(const QDate& d) {
    return QString::fromUtf8(kMonths[d.month() - 1]);
}

// Digits of a non-negative whole number, grouped in threes when asked.
QString wholeDigits(double whole, bool grouped) {
    // Precision 0 with 'f' gives plain whole-number digits with no exponent. Callers pass a
    // non-negative value, so no sign sits in front of the digits during grouping.
    QString digits = QString::number(whole, 'f', 0);
    if (grouped) {
        // Inserting from the right end leftwards keeps the positions still to visit valid.
        // "1234567" gets a separator at 4 and then at 1, giving "1٬234٬567". Stopping at i > 0
        // means "123456" gets only one separator, with none at the front.
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3) {
            digits.insert(i, kGrouping);
        }
    }
    return digits;
}

QString withSign(bool negative, const QString& body) {
    return negative ? kMinus + body : body;
}

}  // namespace

const QString Fmt::currencySuffix = QStringLiteral(" ج.م");

// Each '0' to '9' maps by offset onto U+0660 to U+0669, so '7' becomes U+0667; asciiDigits does
// the reverse.
QString Fmt::arabicDigits(const QString& ascii) {
    QString out = ascii;
    for (QChar& c : out) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            c = QChar(0x0660 + (c.unicode() - '0'));
        }
    }
    return out;
}

// Rounds to a whole number with no grouping, so 1234.6 gives "١٢٣٥".
QString Fmt::n(double number) {
    const double rounded = std::round(number);  // halves away from zero
    // The sign is tested after rounding, so -0.4 rounds to -0, which is not below zero, and no
    // minus mark is shown.
    return withSign(rounded < 0, arabicDigits(wholeDigits(std::fabs(rounded), false)));
}

QString Fmt::two(qint64 number) {
    // Pads the magnitude to at least two digits: 7 gives "٠٧", -3 gives the minus mark before
    // "٠٣", and 123 stays three digits.
    QString digits = QString::number(number < 0 ? -number : number);
    if (digits.size() < 2) {
        digits.prepend(QLatin1Char('0'));
    }
    return withSign(number < 0, arabicDigits(digits));
}

QString Fmt::money(double amount) {
    // NaN and infinities give a bare dash, without currencySuffix.
    if (!std::isfinite(amount)) {
        return QStringLiteral("—");
    }
    const bool negative = amount < 0;
    const double a = std::fabs(amount);
    QString body;
    // Whole amounts get no fraction, so 1500 gives "١٬٥٠٠" followed by currencySuffix.
    if (a == std::trunc(a)) {
        body = wholeDigits(a, true);
    } else {
        // Rounding to cents before splitting keeps carries correct. 1234.5 gives cents 123450,
        // whole 1234 and fraction 50, so "1٬234٫50" before digit conversion. 12.999 gives cents
        // 1300, so "13٫00": a fractional input that rounds to a whole still shows the fraction.
        const double cents = std::round(a * 100.0);
        const double whole = std::floor(cents / 100.0);
        const int fraction = int(cents - whole * 100.0);
        body = wholeDigits(whole, true) + kDecimal +
               QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
    }
    // The sign comes before the digits and the suffix comes after everything else.
    return withSign(negative && amount != 0, arabicDigits(body)) + currencySuffix;
}

QString Fmt::moneyOr(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? money(d) : QStringLiteral("—");
}

// A null pointer and JSON null both give the dash. Numbers are formatted directly. Any other kind
// goes through textForm and the text overload, so the string "45" formats as 45, while true,
// objects and arrays give the dash.
QString Fmt::moneyOr(const json::Value* value) {
    if (!value || value->is_null()) {
        return QStringLiteral("—");
    }
    if (value->is_number()) {
        return money(value->to_number<double>());
    }
    return moneyOr(json::textForm(*value));
}

QString Fmt::dateTime(const QDateTime& at) {
    const QTime t = at.time();
    // 12-hour clock: hour 0 becomes 12, 12 stays 12, and 13 becomes 1. The marker that follows is
    // chosen by hour < 12.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    // Only the minute is zero-padded. Day and hour are unpadded, and all digits stay ASCII, so
    // 14:05 on 3 March reads "3", the month name, then "2:05" and the afternoon marker.
    return QStringLiteral("%1 %2، %3:%4 %5")
        .arg(at.date().day())
        .arg(monthName(at.date()))
        .arg(hour12)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("ص") : QStringLiteral("م"));
}

QString Fmt::day(const QDateTime& at) {
    const QDate d = at.date();
    // kWeekdays[0] is the unused empty slot; a valid date's dayOfWeek() is 1 to 7.
    return QStringLiteral("%1 %2 %3")
        .arg(QString::fromUtf8(kWeekdays[d.dayOfWeek()]))
        .arg(d.day())
        .arg(monthName(d));
}

QString Fmt::month(const QDateTime& at) {
    // The year is padded to four digits before conversion, so year 987 shows as "٠٩٨٧".
    return monthName(at.date()) + QLatin1Char(' ') +
           arabicDigits(QString::number(at.date().year()).rightJustified(4, QLatin1Char('0')));
}

// The status picks the branch, and the flags pick the wording; for "pending", radiology wins over
// diagnostic. fulfilment only matters for "dispatched".
QString Fmt::orderStatus(const QString& status, const QString& fulfilment, bool diagnostic,
                         bool radiology) {
    // Exact, case-sensitive comparison, so "Pending" falls through and is returned as is.
    auto is = [](const QString& a, const char* b) { return a == QLatin1String(b); };
    if (is(status, "pending")) {
        if (radiology) {
            return QStringLiteral("بانتظار رد المركز");
        }
        return diagnostic ? QStringLiteral("بانتظار رد المعمل")
                          : QStringLiteral("بانتظار رد الصيدلية");
    }
    if (is(status, "quoted")) {
        return QStringLiteral("تم التسعير، راجعه ووافق عليه");
    }
    if (is(status, "accepted")) {
        return QStringLiteral("تم القبول");
    }
    if (is(status, "preparing")) {
        return diagnostic ? QStringLiteral("قيد التجهيز") : QStringLiteral("قيد التحضير");
    }
    if (is(status, "dispatched")) {
        if (is(fulfilment, "delivery")) {
            return QStringLiteral("مع المندوب في الطريق");
        }
        if (is(fulfilment, "home_visit")) {
            return radiology ? QStringLiteral("الفريق في الطريق")
                             : QStringLiteral("مندوب السحب في الطريق");
        }
        if (is(fulfilment, "pickup")) {
            return QStringLiteral("جاهز للاستلام");
        }
        // Reached for "dispatched" with any other fulfilment, including "branch_visit" or empty
        // text.
        return radiology ? QStringLiteral("أُجريت الأشعة والتقرير قيد الكتابة")
                         : QStringLiteral("جاري العمل على العينة");
    }
    if (is(status, "completed")) {
        return diagnostic ? QStringLiteral("تم") : QStringLiteral("تم التسليم");
    }
    if (is(status, "rejected")) {
        return QStringLiteral("مرفوض");
    }
    if (is(status, "expired")) {
        return QStringLiteral("انتهت المهلة");
    }
    if (is(status, "cancelled")) {
        return QStringLiteral("ملغي");
    }
    return status;
}

// The radiology wordings must be tested first, because the plain "home_visit" and "branch_visit"
// tests below would otherwise match.
QString Fmt::fulfilment(const QString& fulfilment, bool radiology) {
    auto is = [&](const char* b) { return fulfilment == QLatin1String(b); };
    if (radiology && is("home_visit")) {
        return QStringLiteral("أشعة في المنزل");
    }
    if (radiology && is("branch_visit")) {
        return QStringLiteral("زيارة المركز");
    }
    if (is("delivery")) {
        return QStringLiteral("توصيل حتى المنزل");
    }
    if (is("pickup")) {
        return QStringLiteral("استلام من الصيدلية");
    }
    if (is("home_visit")) {
        return QStringLiteral("سحب منزلي");
    }
    if (is("branch_visit")) {
        return QStringLiteral("زيارة المعمل");
    }
    return fulfilment;
}

// Only U+0660 to U+0669 are folded; other digit forms pass through unchanged.
QString asciiDigits(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669) {
            c = QChar(u'0' + (c.unicode() - 0x0660));
        }
    }
    return out;
}

// Absent, empty or whitespace-only input gives the message; any other content passes.
std::optional<QString> requiredField(const std::optional<QString>& value, const QString& message) {
    if (!value || value->trimmed().isEmpty()) {
        return message;
    }
    return std::nullopt;
}

std::optional<QString> phoneField(const std::optional<QString>& value) {
    // Accepts an optional "20", an optional "0", then "1", one of 0, 1, 2 or 5, then exactly eight
    // digits. "+20 100 123 4567" reduces to "201001234567" and matches.
    static const QRegularExpression mobile(QStringLiteral("^(20)?0?1[0125][0-9]{8}$"));
    QString digits;
    // A missing value reads as empty and fails. Folding Arabic-Indic digits first lets them count,
    // and dropping every other character lets spaces, '+' and dashes through.
    for (QChar c : asciiDigits(value.value_or(QString()))) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
        }
    }
    if (mobile.match(digits).hasMatch()) {
        return std::nullopt;
    }
    return QStringLiteral("اكتب رقم موبايل مصري صحيح");
}

std::optional<QString> emailField(const std::optional<QString>& value) {
    static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    if (!value || value->trimmed().isEmpty()) {
        return QStringLiteral("اكتب البريد الإلكتروني");
    }
    if (!email.match(value->trimmed()).hasMatch()) {
        return QStringLiteral("البريد الإلكتروني غير صحيح");
    }
    return std::nullopt;
}

}  // namespace zuvo
