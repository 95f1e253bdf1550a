/*
 * Parses the server's order JSON into Order and its nested items, lines, attachments and results.
 * Keys read as text, flags or lists must hold the expected JSON kind when present, or a
 * RecordError fails the whole record; absent keys take defaults. The file also holds the
 * quote-editor line helpers and checks, the fixed table of order groups, the facility-specific
 * wording in OrderWording, and the status colours. Order::fromJson keeps the raw object in data so
 * the header's accessors can read further keys later.
 */
#include "models/orders.h"

#include "clock.h"

namespace zuvo {

namespace {

// A key that, when present, must hold the JSON kind it is read as; a mismatch fails the record.
const json::Value* typed(const json::Object& o, std::string_view key, boost::json::kind kind,
                         const char* record) {
    // Absence is allowed and returns null. Only a present value of the wrong kind throws,
    // including a JSON null where a string is expected.
    const json::Value* v = json::find(o, key);
    if (v && v->kind() != kind) {
        throw RecordError(std::string(record) + ": \"" + std::string(key) +
                          "\" has the wrong type");
    }
    return v;
}

// Returns nullopt when the key is absent and throws when it holds a non-string.
std::optional<QString> text(const json::Object& o, std::string_view key, const char* record) {
    const json::Value* v = typed(o, key, boost::json::kind::string, record);
    return v ? std::optional<QString>(json::toQString(v->get_string())) : std::nullopt;
}

// A missing key yields the caller's fallback, while a string such as "true" throws instead of
// being coerced.
bool flag(const json::Object& o, std::string_view key, bool fallback, const char* record) {
    const json::Value* v = typed(o, key, boost::json::kind::bool_, record);
    return v ? v->get_bool() : fallback;
}

std::optional<json::Object> objectCopy(const json::Object& o, std::string_view key) {
    const json::Object* v = json::object(o, key);
    // The object is copied into the optional, so the Order owns it independently of the source
    // object.
    return v ? std::optional<json::Object>(*v) : std::nullopt;
}

// Returns an empty vector for an absent key. It throws for a non-array or for any element that is
// not an object. An exception from parse on any element propagates, so one bad element fails the
// whole record.
template <class T>
std::vector<T> listOf(const json::Object& o, std::string_view key, const char* record,
                      T (*parse)(const json::Object&)) {
    std::vector<T> out;
    const json::Value* v = typed(o, key, boost::json::kind::array, record);
    if (!v) {
        return out;
    }
    for (const json::Value& element : v->get_array()) {
        if (!element.is_object()) {
            throw RecordError(std::string(record) + ": \"" + std::string(key) +
                              "\" must hold objects");
        }
        out.push_back(parse(element.get_object()));
    }
    return out;
}

}  // namespace

OrderItem OrderItem::fromJson(const json::Object& o) {
    OrderItem i;
    // Quantity defaults to 1 below, and unitPrice stays empty when absent, so "unpriced" remains
    // distinct from a price of 0.
    i.id = requireInt(o, "id", "order item");
    i.name = text(o, "name", "order item").value_or(QString());
    i.quantity = _toInt(o, "quantity").value_or(1);
    i.unitPrice = _toDouble(o, "unit_price");
    // Items count as available unless the server says otherwise. The substitute and removed flags
    // default to false.
    i.available = flag(o, "available", true, "order item");
    i.isSubstitute = flag(o, "is_substitute", false, "order item");
    i.removedByPatient = flag(o, "removed_by_patient", false, "order item");
    i.lineTotal = _toDouble(o, "line_total").value_or(0);
    return i;
}

OrderLine OrderLine::fromJson(const json::Object& o) {
    OrderLine l;
    // Unlike the other text fields, name goes through textForm with no kind check, so a non-string
    // name is not rejected here.
    if (const json::Value* name = json::find(o, "name")) {
        l.name = json::textForm(*name);
    }
    l.quantity = _toInt(o, "quantity").value_or(1);
    return l;
}

OrderAttachment OrderAttachment::fromJson(const json::Object& o) {
    OrderAttachment a;
    a.id = requireInt(o, "id", "attachment");
    // Kind defaults to "file", and mime stays empty when the server sends none.
    a.kind = text(o, "kind", "attachment").value_or(QStringLiteral("file"));
    a.mime = text(o, "mime", "attachment");
    return a;
}

OrderResult OrderResult::fromJson(const json::Object& o) {
    OrderResult r;
    // requireInt is called for its check on id. The returned value is not stored, because
    // OrderResult has no id field.
    requireInt(o, "id", "result");
    r.title = text(o, "title", "result").value_or(QString());
    r.recordDate = text(o, "record_date", "result").value_or(QString());
    const json::Value* files = typed(o, "files", boost::json::kind::array, "result");
    if (files) {
        for (const json::Value& f : files->get_array()) {
            if (!f.is_object()) {
                throw RecordError("result: \"files\" must hold objects");
            }
            // Each file object is laid over defaults of kind "result" and an empty url. Keys the
            // server sends overwrite them, so a file without its own kind is classed as a result,
            // not a plain file.
            json::Object laid{{"kind", "result"}, {"url", ""}};
            for (const auto& entry : f.get_object()) {
                laid[entry.key()] = entry.value();
            }
            // The merged object is parsed as an attachment, so a file lacking a usable id fails
            // the whole result and, through listOf, the whole order.
            r.files.push_back(OrderAttachment::fromJson(laid));
        }
    }
    return r;
}

Order Order::fromJson(const json::Object& o) {
    // The label that appears in any RecordError message raised while reading this record.
    const char* record = "order";
    Order r;
    r.companyShare = _toDouble(o, "company_share").value_or(0);
    r.contract = objectCopy(o, "contract");
    r.patientPays = _toDouble(o, "patient_pays");
    // The whole object is kept so that handedOverAt, readyAt and the other header accessors can
    // read keys that have no field of their own.
    r.data = o;
    r.source = text(o, "source", record).value_or(QStringLiteral("app"));
    r.discount = _toDouble(o, "discount").value_or(0);
    r.referredBy = text(o, "referred_by", record);
    r.courierId = _toInt(o, "courier_id");
    r.paidAmount = _toDouble(o, "paid_amount").value_or(0);
    r.pendingAmount = _toDouble(o, "pending_amount").value_or(0);
    r.prescription = objectCopy(o, "prescription");
    // An order must carry an id. The fields around it mostly default when absent.
    r.id = requireInt(o, "id", record);
    r.code = text(o, "code", record).value_or(QString());
    r.type = parseFacilityType(text(o, "type", record));
    r.status = text(o, "status", record).value_or(QStringLiteral("pending"));
    r.fulfilment = text(o, "fulfilment", record).value_or(QStringLiteral("delivery"));
    // A missing or unreadable created_at falls back to Clock::now(), so createdAt is always set,
    // and such orders sort as brand new.
    r.createdAt = _toDate(o, "created_at").value_or(Clock::now());
    r.notes = text(o, "notes", record);
    // Substitutes defaults to "ask", one of the three values OrderWording::substituteText knows.
    r.substitutes = text(o, "substitutes", record).value_or(QStringLiteral("ask"));
    r.address = objectCopy(o, "address");
    r.contactPhone = text(o, "contact_phone", record);
    r.scheduledFor = _toDate(o, "scheduled_for");
    r.deliveryFee = _toDouble(o, "delivery_fee").value_or(0);
    r.total = _toDouble(o, "total");
    r.providerNote = text(o, "provider_note", record);
    r.rejectionReason = text(o, "rejection_reason", record);
    r.cancelledBy = text(o, "cancelled_by", record);
    r.respondBy = _toDate(o, "respond_by");
    r.quoteExpiresAt = _toDate(o, "quote_expires_at");
    // The nested lists are parsed after the scalar fields. Any malformed element throws and the
    // whole order is lost, not just that element.
    r.items = listOf<OrderItem>(o, "items", record, &OrderItem::fromJson);
    r.requestItems = listOf<OrderLine>(o, "request_items", record, &OrderLine::fromJson);
    r.attachments = listOf<OrderAttachment>(o, "attachments", record, &OrderAttachment::fromJson);
    r.results = listOf<OrderResult>(o, "results", record, &OrderResult::fromJson);
    if (const json::Object* patient = json::object(o, "patient")) {
        r.patient = Patient::fromJson(*patient);
    }
    // The provider block is parsed on a copy whose type is forced to the order's own facility
    // kind. The parsed facility is then discarded, so the call serves only to check the block.
    if (const json::Object* provider = json::object(o, "provider")) {
        json::Object copy = *provider;
        copy["type"] = json::fromQString(wireName(r.type));
        (void)Facility::fromJson(copy);  // checked, not kept
    }
    return r;
}

bool Order::isFinal() const {
    // These are the same four statuses as the past group in orderGroups. The static list is built
    // once on first call.
    static const QStringList finals = {QStringLiteral("completed"), QStringLiteral("rejected"),
                                       QStringLiteral("expired"), QStringLiteral("cancelled")};
    return finals.contains(status);
}

// Returns nullopt when there is no contract object or it has no status key. Otherwise the status
// value is given in text form whatever its JSON kind.
std::optional<QString> Order::contractStatus() const {
    if (!contract) {
        return std::nullopt;
    }
    const json::Value* s = json::find(*contract, "status");
    return s ? std::optional<QString>(json::textForm(*s)) : std::nullopt;
}

std::vector<OrderAttachment> Order::insuranceCards() const {
    std::vector<OrderAttachment> out;
    // Attachments with kind "insurance" are copied out in their original order.
    for (const auto& a : attachments) {
        if (a.kind == QLatin1String("insurance")) {
            out.push_back(a);
        }
    }
    return out;
}

std::optional<QString> Order::landmark() const {
    if (!address) {
        return std::nullopt;
    }
    const json::Value* v = json::find(*address, "landmark");
    if (!v) {
        return std::nullopt;
    }
    const QString t = json::textForm(*v);
    // An empty landmark is reported as absent, so callers need only one check.
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

QString Order::fullAddress() const {
    if (!address) {
        return QString();
    }
    // The address parts are read in this fixed order. Building, floor and apartment carry a word
    // prefix before their value.
    const std::pair<const char*, const char*> parts[] = {
        {"street", ""},        {"building", "عمارة "}, {"floor", "دور "},
        {"apartment", "شقة "}, {"area", ""},           {"city", ""},
    };
    QStringList out;
    // Missing or empty parts are skipped, so the joined text never has doubled separators. For
    // {street: "X", floor: 3}, the result is "X، " followed by the floor prefix and "3".
    for (const auto& [key, prefix] : parts) {
        const json::Value* v = json::find(*address, key);
        if (!v) {
            continue;
        }
        const QString t = json::textForm(*v);
        if (!t.isEmpty()) {
            out << QString::fromUtf8(prefix) + t;
        }
    }
    return out.join(QStringLiteral("، "));
}

ProviderDashboard ProviderDashboard::fromJson(const json::Object& o) {
    ProviderDashboard d;
    // Every dashboard figure defaults to 0 when the server omits it.
    d.ordersPending = _toInt(o, "orders_pending").value_or(0);
    d.ordersInProgress = _toInt(o, "orders_in_progress").value_or(0);
    d.ordersCompletedToday = _toInt(o, "orders_completed_today").value_or(0);
    d.revenueToday = _toDouble(o, "revenue_today").value_or(0);
    d.commissionUnsettled = _toDouble(o, "commission_unsettled").value_or(0);
    return d;
}

// ---- Quote --------------------------------------------------------------------------------------

QuoteLine QuoteLine::fromItem(const OrderItem& item) {
    // requestedName starts equal to the item's name so _cleanName can later spot an accidental
    // doubling of it. Unlike the other fields, removedByPatient is not carried over.
    QuoteLine l;
    l.requestedName = item.name;
    l.name = item.name;
    l.quantity = item.quantity;
    l.unitPrice = item.unitPrice;
    l.available = item.available;
    l.isSubstitute = item.isSubstitute;
    return l;
}

QString QuoteLine::_cleanName() const {
    // Both names are compared in trimmed form. When requested is "X", a typed "XX" or "X X" is
    // sent as "X", and any other typed text is sent as typed.
    const QString typed = name.trimmed();
    const QString requested = requestedName ? requestedName->trimmed() : QString();
    // Lines added in the editor have no requestedName, so no doubling check applies to them.
    if (requested.isEmpty()) {
        return typed;
    }
    if (typed == requested + requested || typed == requested + QLatin1Char(' ') + requested) {
        return requested;
    }
    return typed;
}

json::Object QuoteLine::toJson() const {
    // An absent price is sent as 0. quoteProblem is where a missing price blocks sending.
    return json::Object{{"name", json::fromQString(_cleanName())},
                        {"quantity", quantity},
                        {"unit_price", unitPrice.value_or(0.0)},
                        {"available", available},
                        {"is_substitute", isSubstitute}};
}

double quoteTotal(const std::vector<QuoteLine>& lines, double fee) {
    double total = 0.0;
    for (const auto& l : lines) {
        // Unavailable lines add nothing and a missing price counts as 0. For 2 × 50 available, 1 ×
        // 30 unavailable and a fee of 20, the total is 120.
        if (l.available) {
            total += l.unitPrice.value_or(0.0) * double(l.quantity);
        }
    }
    return total + fee;
}

// The checks run in order and return the first message that applies: empty list, then any blank
// name, then no available line, then the first available line that is unpriced or negative.
// nullopt means the quote may be sent. Unavailable lines are never price-checked.
std::optional<QString> quoteProblem(const std::vector<QuoteLine>& lines) {
    if (lines.empty()) {
        return QStringLiteral("أضف صنفًا واحدًا على الأقل.");
    }
    for (const auto& l : lines) {
        if (l.name.trimmed().isEmpty()) {
            return QStringLiteral("يجب أن يكون لكل صنف اسم.");
        }
    }
    const QuoteLine* firstUnpriced = nullptr;
    bool anyAvailable = false;
    for (const auto& l : lines) {
        if (!l.available) {
            continue;
        }
        anyAvailable = true;
        // Only the first offending line is remembered, so the message names a single item.
        if (!firstUnpriced && (!l.unitPrice || *l.unitPrice < 0)) {
            firstUnpriced = &l;
        }
    }
    // The no-available check runs before the price check, so a quote with nothing available asks
    // for rejection rather than a price.
    if (!anyAvailable) {
        return QStringLiteral("يجب أن يكون هناك صنف متاح على الأقل، أو ارفض الطلب.");
    }
    if (firstUnpriced) {
        return QStringLiteral("اكتب سعر ") + firstUnpriced->name.trimmed() + QLatin1Char('.');
    }
    return std::nullopt;
}

// ---- Groups -------------------------------------------------------------------------------------

const std::vector<OrderGroupInfo>& orderGroups() {
    // The entries follow the OrderGroup enum order, which infoOf depends on. Together they list
    // every status these files recognise, each exactly once.
    static const std::vector<OrderGroupInfo> groups = {
        {OrderGroup::fresh,
         QStringLiteral("جديدة"),
         {QStringLiteral("pending")},
         QStringLiteral("لا توجد طلبات جديدة. سنُعلمك بصوت فور وصول طلب.")},
        {OrderGroup::waiting,
         QStringLiteral("بانتظار المريض"),
         {QStringLiteral("quoted")},
         QStringLiteral("لا توجد عروض بانتظار ردّ المرضى.")},
        {OrderGroup::active,
         QStringLiteral("جارية"),
         {QStringLiteral("accepted"), QStringLiteral("preparing"), QStringLiteral("dispatched")},
         QStringLiteral("لا توجد طلبات جارية.")},
        {OrderGroup::past,
         QStringLiteral("سابقة"),
         {QStringLiteral("completed"), QStringLiteral("rejected"), QStringLiteral("expired"),
          QStringLiteral("cancelled")},
         QStringLiteral("لا توجد طلبات سابقة بعد.")},
    };
    return groups;
}

const OrderGroupInfo& infoOf(OrderGroup group) {
    // The enum value is used directly as an index, so adding an enum member requires a matching
    // table entry in the same position.
    return orderGroups()[size_t(group)];
}

// ---- Wording ------------------------------------------------------------------------------------

OrderWording OrderWording::of(FacilityType type) {
    // Lab and radiology are kept and every other kind becomes pharmacy, so type_ only ever holds
    // one of these three.
    return OrderWording(type == FacilityType::lab || type == FacilityType::radiology
                            ? type
                            : FacilityType::pharmacy);
}

// Each wording method passes its three variants here. Since type_ is limited to three kinds, the
// default branch always means pharmacy.
QString OrderWording::_pick(const char* pharmacy, const char* lab, const char* radiology) const {
    switch (type_) {
        case FacilityType::lab:
            return QString::fromUtf8(lab);
        case FacilityType::radiology:
            return QString::fromUtf8(radiology);
        default:
            return QString::fromUtf8(pharmacy);
    }
}

QString OrderWording::feeLabel() const {
    return _pick("رسوم التوصيل", "رسوم السحب المنزلي", "رسوم الأشعة في المنزل");
}
QString OrderWording::phoneLabel() const {
    return _pick("هاتف الصيدلية", "هاتف المعمل", "هاتف المركز");
}
QString OrderWording::facility() const {
    return _pick("الصيدلية", "المعمل", "المركز");
}
QString OrderWording::itemName() const {
    return _pick("اسم الدواء", "اسم التحليل", "اسم الأشعة");
}
QString OrderWording::visitTitle() const {
    return _pick("الاستلام", "السحب", "الزيارة");
}
QString OrderWording::switchLabel() const {
    return _pick("تغيير الصيدلية", "تغيير المعمل", "تغيير المركز");
}
QString OrderWording::settingsTitle() const {
    return _pick("إعدادات الصيدلية", "إعدادات المعمل", "إعدادات المركز");
}
QString OrderWording::itemsTitle() const {
    return _pick("أدوية مكتوبة", "الفحوصات المطلوبة", "الأشعة المطلوبة");
}
QString OrderWording::payLine() const {
    return _pick("نقدًا عند الاستلام", "نقدًا وقت السحب أو الزيارة", "نقدًا وقت الزيارة");
}
QString OrderWording::photosTitle() const {
    return _pick("صور الوصفة (اضغط للتكبير)", "طلب الطبيب (اضغط للتكبير)",
                 "طلب الطبيب (اضغط للتكبير)");
}
QString OrderWording::quoteHint() const {
    return _pick(
        "اقرأ الوصفة وأضف كل دواء يمكنك توفيره مع سعره. ما هو غير موجود اتركه أو علّمه «غير متوفر».",
        "اقرأ طلب الطبيب وأضف كل تحليل مع سعره. ما لا تقوم بإجرائه علّمه «غير متاح».",
        "اقرأ طلب الطبيب وأضف كل فحص أشعة مع سعره. ما لا تقوم بإجرائه علّمه «غير متاح».");
}
QString OrderWording::resultsToolTitle() const {
    return _pick("العينات والنتائج المفصّلة", "العينات والنتائج المفصّلة", "الصور والتقرير");
}
QString OrderWording::resultsToolHint() const {
    return _pick("باركود العينة، قيم بالنطاق الطبيعي، اعتماد المراجع",
                 "باركود العينة، قيم بالنطاق الطبيعي، اعتماد المراجع",
                 "ارفع صور الجهاز واكتب التقرير ليعتمده الطبيب");
}
QString OrderWording::itemIcon() const {
    // These are bundled icon names, one for each facility kind.
    return _pick("medication", "biotech", "document_scanner");
}
QString OrderWording::accent() const {
    // These are the accent colours for pharmacy, lab and radiology, in that order.
    return _pick("#1FA35B", "#7B5CD6", "#2C7DA0");
}

// Maps the order's substitutes setting to its sentence. Any value other than ask, yes or no gives
// an empty string.
QString OrderWording::substituteText(const QString& value) {
    if (value == QLatin1String("ask")) {
        return QStringLiteral("إن لم يكن الدواء موجودًا: تواصل مع المريض أولًا");
    }
    if (value == QLatin1String("yes")) {
        return QStringLiteral("المريض يقبل البديل");
    }
    if (value == QLatin1String("no")) {
        return QStringLiteral("المريض لا يقبل بديلًا");
    }
    return QString();
}

QString OrderWording::summary(const Order& order) const {
    // Joins up to three items, adding "× n" only when the quantity exceeds 1, and appends an
    // ellipsis when there are more. Items A×2, B, C, D give "A × 2، B، C…".
    if (!order.items.empty()) {
        QStringList parts;
        for (size_t i = 0; i < order.items.size() && i < 3; ++i) {
            const OrderItem& item = order.items[i];
            parts << (item.quantity <= 1
                          ? item.name
                          : item.name + QStringLiteral(" × ") + QString::number(item.quantity));
        }
        QString s = parts.join(QStringLiteral("، "));
        if (order.items.size() > 3) {
            s += QStringLiteral("…");
        }
        return s;
    }
    // Whitespace-only notes fall through to the placeholder, which reads as a doctor's request for
    // lab kinds and a prescription otherwise.
    if (order.notes && !order.notes->trimmed().isEmpty()) {
        return order.notes->trimmed();
    }
    return isLab() ? QStringLiteral("طلب طبيب مصوَّر (افتح الطلب لقراءته)")
                   : QStringLiteral("وصفة مصوَّرة (افتح الطلب لقراءتها)");
}

// Returns the label of the button that moves the order to its next status. Pending, quoted and
// every final status return nullopt.
std::optional<QString> OrderWording::nextLabel(const Order& order) const {
    const QString& s = order.status;
    const QString& f = order.fulfilment;
    if (s == QLatin1String("accepted")) {
        // For radiology the next step depends on fulfilment: home_visit means staff are on the
        // way, and anything else means the patient arrived.
        if (type_ == FacilityType::radiology) {
            return f == QLatin1String("home_visit") ? QStringLiteral("في الطريق")
                                                    : QStringLiteral("وصل المريض");
        }
        // Radiology already returned above, so the empty radiology entry here is never chosen.
        return _pick("بدأت التحضير", "بدأنا التجهيز", "");
    }
    if (s == QLatin1String("preparing")) {
        switch (type_) {
            case FacilityType::radiology:
                return QStringLiteral("أُجريت الأشعة");
            case FacilityType::lab:
                return f == QLatin1String("home_visit")
                           ? QStringLiteral("خرج مندوب السحب للمريض")
                           : QStringLiteral("سُحِبت العينة وهي قيد التحليل");
            default:
                // For a pharmacy, delivery orders go out with the courier and every other
                // fulfilment becomes ready for pickup.
                return f == QLatin1String("delivery") ? QStringLiteral("خرج مع المندوب")
                                                      : QStringLiteral("جاهز للاستلام");
        }
    }
    if (s == QLatin1String("dispatched")) {
        switch (type_) {
            case FacilityType::radiology:
                return QStringLiteral("سُلِّم التقرير");
            case FacilityType::lab:
                return QStringLiteral("تم تسليم النتيجة");
            default:
                return f == QLatin1String("delivery") ? QStringLiteral("تم التسليم")
                                                      : QStringLiteral("تم الاستلام");
        }
    }
    return std::nullopt;
}

QString OrderWording::completionQuestion(const Order& order) const {
    // Lab and radiology ask about handing over the result or report. A pharmacy's question depends
    // on whether the order is delivered or picked up.
    switch (type_) {
        case FacilityType::radiology:
            return QStringLiteral("هل سُلِّم التقرير للمريض؟");
        case FacilityType::lab:
            return QStringLiteral("هل سُلِّمت النتيجة للمريض؟");
        default:
            return order.fulfilment == QLatin1String("delivery")
                       ? QStringLiteral("تم تسليم الطلب؟")
                       : QStringLiteral("المريض استلم الطلب؟");
    }
}

QString orderStatusColor(const QString& status) {
    if (status == QLatin1String("pending")) {
        return QStringLiteral("#F2A900");
    }
    if (status == QLatin1String("quoted")) {
        return QStringLiteral("#FF7A59");
    }
    if (status == QLatin1String("accepted") || status == QLatin1String("preparing") ||
        status == QLatin1String("dispatched")) {
        return QStringLiteral("#0E9F8E");
    }
    if (status == QLatin1String("completed")) {
        return QStringLiteral("#1FA35B");
    }
    // Rejected, expired and cancelled land here, as does any unknown status.
    return QStringLiteral("#D93F3F");
}

}  // namespace zuvo
