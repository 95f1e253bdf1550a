#pragma once

// The data side of the helpers that screens of several subsystems share.

#include <QString>
#include <QUrl>

#include "cells/scope.h"
#include "json/json.h"

namespace zuvo {

// "مدفوع", "دُفع {paid}", "{pending} بانتظار التأكيد" joined with " · ", or "لم يُدفَع بعد".
QString paymentLine(double paid, double pending, double total);

// The click-to-chat address for a phone number (non-digits dropped, a leading 0 becomes 20…)
// with the message as its text.
QUrl whatsAppLink(const QString& phone, const QString& text);

// GET "/provider/{id}/couriers", the whole answer; dropped when nothing watches it.
extern const cells::AsyncFamily<json::Object, qint64> _couriersProvider;

}  // namespace zuvo
