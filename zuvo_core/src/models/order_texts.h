#pragma once

// The sentences and figures of the order page and its two editors, kept apart from the widgets so
// they can be checked as tables.

#include <QString>
#include <optional>
#include <vector>

#include "models/orders.h"

namespace zuvo {

// The red note of a rejected, expired or cancelled order; none for the others.
std::optional<QString> closedNote(const Order& order);
// "قُبل التعاقد", "لم يُقبل التعاقد", "بانتظار مراجعة التعاقد" or empty.
QString contractStatusText(const QString& status);
// One priced line of the quote card: name, quantity, substitute / unavailable / removed marks.
QString quoteRowText(const OrderItem& item);

// The editor's money form: 150, 150.5.
QString editorMoney(double amount);
// Trimmed, Arabic-Indic digits folded, parsed as a real number.
std::optional<double> parseEditorNumber(const QString& text);

struct QuoteBreakdown {
    double total = 0;     // lines plus fee
    double discount = 0;  // taken first, on the lines only
    double cover = 0;     // then the contract's share of what is left of the lines
    double patient() const { return total - discount - cover; }
};
QuoteBreakdown quoteBreakdown(const std::vector<QuoteLine>& lines, double fee,
                              const std::optional<json::Object>& contract, bool contractAccepted);

// The result sheet's starting title (at most 150 characters) and a file's size as shown.
QString defaultResultTitle(const Order& order);
QString fileSizeText(qint64 bytes);
QString mimeForFileName(const QString& name);

}  // namespace zuvo
