/*
 * Turns order records and quote-editor values into the sentences and figures the order page and
 * its editors show, such as closing notes, contract status, quote rows, money text, the discount
 * and cover split, result titles, file sizes and MIME types. Every function here reads only its
 * arguments. quoteBreakdown builds on quoteTotal from the order model, and parseEditorNumber runs
 * text through asciiDigits before parsing it.
 */
#include "models/order_texts.h"

#include <QLocale>
#include <cmath>

#include "format.h"

namespace zuvo {

std::optional<QString> closedNote(const Order& order) {
    // Both presence and non-emptiness are needed, so an empty reason string falls back to the
    // generic sentence instead of a bare "reason:" prefix.
    const bool hasReason = order.rejectionReason && !order.rejectionReason->isEmpty();
    if (order.status == QLatin1String("rejected")) {
        return hasReason ? QStringLiteral("سبب الرفض: ") + *order.rejectionReason
                         : QStringLiteral("اتّرفض الطلب.");
    }
    if (order.status == QLatin1String("expired")) {
        return QStringLiteral(
            "انتهى الطلب دون اكتماله (لم يردّ أحد، أو لم يوافق المريض على العرض في وقته).");
    }
    if (order.status == QLatin1String("cancelled")) {
        // An absent cancelledBy never equals a string, so it falls through to the patient sentence
        // below, as does any value other than provider or system.
        if (order.cancelledBy == QStringLiteral("provider")) {
            return hasReason
                       ? QStringLiteral("ألغت المنشأة الطلب. السبب: ") + *order.rejectionReason
                       : QStringLiteral("ألغت المنشأة الطلب.");
        }
        if (order.cancelledBy == QStringLiteral("system")) {
            return QStringLiteral("أُلغي الطلب تلقائيًا.");
        }
        return QStringLiteral("المريض ألغى الطلب.");
    }
    // Completed and every still-open status get no note.
    return std::nullopt;
}

QString contractStatusText(const QString& status) {
    if (status == QLatin1String("accepted")) {
        return QStringLiteral("قُبل التعاقد");
    }
    if (status == QLatin1String("rejected")) {
        return QStringLiteral("لم يُقبل التعاقد");
    }
    if (status == QLatin1String("pending")) {
        return QStringLiteral("بانتظار مراجعة التعاقد");
    }
    // An unknown status gives an empty string, which callers can treat as "show nothing".
    return QString();
}

QString quoteRowText(const OrderItem& item) {
    QString s = item.name;
    // A quantity of 1, 0 or a negative number shows no multiplier. A quantity of 3 gives "name ×
    // 3".
    if (item.quantity >= 2) {
        s += QStringLiteral(" × ") + QString::number(item.quantity);
    }
    // The marks are independent and appended in this fixed order, so one row can carry several of
    // them.
    if (item.isSubstitute) {
        s += QStringLiteral(" (بديل)");
    }
    if (!item.available) {
        s += QStringLiteral(" (غير متاح)");
    }
    if (item.removedByPatient) {
        s += QStringLiteral(" (شاله المريض)");
    }
    return s;
}

QString editorMoney(double amount) {
    // Whole values print without a fraction, so 150.0 becomes "150". The 1e15 bound keeps the
    // qint64 conversion in range. Any other value, including 150.5 or NaN, takes the
    // 15-significant-digit form, giving "150.5".
    if (amount == std::trunc(amount) && std::fabs(amount) < 1e15) {
        return QString::number(qint64(amount));
    }
    return QString::number(amount, 'g', 15);
}

std::optional<double> parseEditorNumber(const QString& text) {
    bool ok = false;
    const double d = asciiDigits(text.trimmed()).toDouble(&ok);
    // Non-finite results are rejected too, so callers only ever receive a usable finite number.
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

QuoteBreakdown quoteBreakdown(const std::vector<QuoteLine>& lines, double fee,
                              const std::optional<json::Object>& contract, bool contractAccepted) {
    QuoteBreakdown b;
    // The total already includes the fee. The percentages below are therefore applied to total
    // minus fee, so the fee is never discounted or covered.
    b.total = quoteTotal(lines, fee);
    // Without an accepted contract, discount and cover stay 0 and patient() equals total. A
    // missing percent key also counts as 0.
    if (contractAccepted && contract) {
        const double discountPercent = _toDouble(*contract, "discount_percent").value_or(0);
        const double coverPercent = _toDouble(*contract, "cover_percent").value_or(0);
        // For lines worth 200, a fee of 20, 10% discount and 50% cover: total 220, discount
        // (220-20)×10/100 = 20, cover (220-20-20)×50/100 = 90, patient pays 220-20-90 = 110.
        b.discount = (b.total - fee) * discountPercent / 100.0;
        b.cover = (b.total - fee - b.discount) * coverPercent / 100.0;
    }
    return b;
}

QString defaultResultTitle(const Order& order) {
    QStringList names;
    // Only the first three item names go into the title.
    for (size_t i = 0; i < order.items.size() && i < 3; ++i) {
        names << order.items[i].name;
    }
    const QString joined = names.join(QStringLiteral("، "));
    const bool radiology = order.type == FacilityType::radiology;
    QString title;
    // With no items the title falls back to a generic report or results heading, chosen by whether
    // the order is radiology.
    if (!joined.isEmpty()) {
        title = (radiology ? QStringLiteral("تقرير ") : QStringLiteral("نتيجة ")) + joined;
    } else {
        title = radiology ? QStringLiteral("تقرير أشعة") : QStringLiteral("نتيجة تحاليل");
    }
    // left(150) counts UTF-16 units and leaves shorter titles unchanged.
    return title.left(150);
}

QString fileSizeText(qint64 bytes) {
    // Sizes of 1 MiB and up show one decimal in MiB, so 1572864 bytes becomes "1.5". Smaller sizes
    // round up to whole KiB: 1 byte gives 1, 1025 gives 2, and 0 gives 0.
    if (bytes >= 1048576) {
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" م.ب");
    }
    return QString::number((bytes + 1023) / 1024) + QStringLiteral(" ك.ب");
}

QString mimeForFileName(const QString& name) {
    // The extension is the text after the last dot, compared case-insensitively. A name with no
    // dot yields the whole name. Anything other than pdf or png, including jpg or no extension, is
    // reported as image/jpeg.
    const QString ext = name.section(QLatin1Char('.'), -1).toLower();
    if (ext == QLatin1String("pdf")) {
        return QStringLiteral("application/pdf");
    }
    if (ext == QLatin1String("png")) {
        return QStringLiteral("image/png");
    }
    return QStringLiteral("image/jpeg");
}

}  // namespace zuvo
