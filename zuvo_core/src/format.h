#pragma once

// Every number, amount, date and order wording the user reads, in Egyptian Arabic, and the common
// input checks. Numbers use the ar_EG conventions (Arabic-Indic digits, "٫" and "٬"); day and
// date-time texts use plain Arabic with ASCII digits; the month-and-year text uses ar_EG.

#include <QDateTime>
#include <QString>
#include <optional>

#include "json/json.h"

namespace zuvo {

struct Fmt {
    static QString n(double number);
    static QString two(qint64 number);
    static QString money(double amount);
    static QString moneyOr(const json::Value* value);
    static QString moneyOr(const json::Value& value) { return moneyOr(&value); }
    static QString moneyOr(const QString& text);
    static QString dateTime(const QDateTime& at);
    static QString day(const QDateTime& at);
    static QString month(const QDateTime& at);
    static QString orderStatus(const QString& status, const QString& fulfilment, bool diagnostic,
                               bool radiology);
    static QString fulfilment(const QString& fulfilment, bool radiology);

    // ASCII digits in, Arabic-Indic digits out; everything else unchanged.
    static QString arabicDigits(const QString& ascii);
    static const QString currencySuffix;
};

// Validators: none when the input is acceptable, else the message to show under the field.
std::optional<QString> requiredField(const std::optional<QString>& value,
                                     const QString& message = QStringLiteral("هذا الحقل مطلوب"));
std::optional<QString> phoneField(const std::optional<QString>& value);
std::optional<QString> emailField(const std::optional<QString>& value);
// Folds the Arabic-Indic digits "٠" to "٩" into ASCII; nothing else changes.
QString asciiDigits(const QString& text);

}  // namespace zuvo
