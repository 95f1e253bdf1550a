/*
 * Formatting and link helpers shared by several screens, plus a courier lookup cell. paymentLine
 * chooses among its fixed phrases from the three amounts. whatsAppLink reduces a phone number to
 * digits and builds a chat URL with the message percent-encoded. _couriersProvider keys a GET of a
 * facility's couriers on its id.
 */
#include "screen_helpers.h"

#include <QStringList>
#include <QUrlQuery>

#include "api/zuvo_config.h"
#include "format.h"
#include "providers.h"

namespace zuvo {

QString paymentLine(double paid, double pending, double total) {
    QStringList parts;
    // The paid-in-full phrase needs a positive total. With total 100: paid 100 gives that phrase
    // alone, and paid 50 with pending 20 gives the paid part and the pending part joined.
    if (total > 0 && paid >= total) {
        parts << QStringLiteral("مدفوع");
    } else if (paid > 0) {
        parts << QStringLiteral("دُفع %1").arg(Fmt::money(paid));
    }
    if (pending > 0) {
        parts << QStringLiteral("%1 بانتظار التأكيد").arg(Fmt::money(pending));
    }
    // With nothing paid and nothing pending, the fixed not-yet-paid phrase replaces any parts.
    if (paid <= 0 && pending <= 0) {
        return QStringLiteral("لم يُدفَع بعد");
    }
    return parts.join(QStringLiteral(" · "));
}

QUrl whatsAppLink(const QString& phone, const QString& text) {
    QString digits;
    for (const QChar c : phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
        }
    }
    // "010-123 45" becomes "01012345" and then "201012345". A number that is already "2010…" is
    // left as it is.
    if (digits.startsWith(QLatin1Char('0'))) {
        digits.prepend(QLatin1Char('2'));
    }
    QUrl url(ZuvoConfig::whatsAppUrl() + QLatin1Char('/') + digits);
    QUrlQuery query;
    // Fully encoded so that "&", "+" and "#" in the message stay part of it.
    query.addQueryItem(QStringLiteral("text"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
    // The query is passed already encoded and in strict mode, so QUrl does not decode the escapes
    // that keep "&" inside the text.
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

const cells::AsyncFamily<json::Object, qint64> _couriersProvider(
    "_couriersProvider", [](cells::Ref ref, qint64 facilityId) -> QCoro::Task<json::Object> {
        // The client comes from a watched cell, so each facility id's cached answer is tied to the
        // current API client.
        auto client = ref.watch(apiClientProvider);
        const QString path = QStringLiteral("/provider/%1/couriers").arg(facilityId);
        co_return co_await client->get(path);
    });

}  // namespace zuvo
