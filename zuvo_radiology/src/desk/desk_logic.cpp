/*
 * Pure rules behind the registration desk, over a JSON catalogue and a DeskForm: number parsing
 * that falls back to 0 instead of failing, catalogue lookups that treat missing lists as empty,
 * the total shown on screen, the checks before saving and the save body. DeskExtras writes its own
 * keys and saveBody appends them last. Nothing here touches widgets; each function reads its
 * arguments and returns values.
 */
#include "desk/desk_logic.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "format.h"

namespace zuvo::desk {

namespace {

// A missing or non-array key yields a shared static empty array, so callers can loop without
// checks; otherwise the reference points into catalog and is valid only as long as it is.
const json::Array& listOf(const json::Object& catalog, std::string_view key) {
    static const json::Array empty;
    const json::Array* list = json::array(catalog, key);
    return list ? *list : empty;
}

std::optional<double> parseReal(const QString& text) {
    if (!isNumberText(text)) {
        return std::nullopt;
    }
    return text.toDouble();
}

}  // namespace

bool isNumberText(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!number.match(text).hasMatch()) {
        return false;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

QString typedNumber(const QString& text) {
    return asciiDigits(text.trimmed());
}

// Trims first, then falls back to 0: " 150 " gives 150, "abc" gives 0.
double _n(const QString& text) {
    return parseReal(text.trimmed()).value_or(0);
}

// A null pointer or a non-finite number gives 0; anything else is parsed from its text form, so a
// price stored as the string "150" reads as 150.
double _n(const json::Value* value) {
    if (!value) {
        return 0;
    }
    if (value->is_number()) {
        const double d = value->to_number<double>();
        return std::isfinite(d) ? d : 0;
    }
    return _n(json::textForm(*value));
}

// Two refs made in the same microsecond still differ unless their random parts collide.
QString newClientRef() {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const quint32 random = QRandomGenerator::global()->bounded(quint32(1) << 30);
    return QString::number(micros) + QLatin1Char('-') + QString::number(random);
}

// Linear scan, so add and contains cost one pass over the ticked ids.
bool OrderedIds::contains(qint64 id) const {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Re-adding a present id keeps its first position, so order stays that of the first tick.
void OrderedIds::add(qint64 id) {
    if (!contains(id)) {
        ids.push_back(id);
    }
}

// Erases every match, though add never stores more than one.
void OrderedIds::remove(qint64 id) {
    std::erase(ids, id);
}

const json::Array& tests(const json::Object& catalog) {
    return listOf(catalog, "tests");
}
const json::Array& panels(const json::Object& catalog) {
    return listOf(catalog, "panels");
}
const json::Array& companies(const json::Object& catalog) {
    return listOf(catalog, "companies");
}

// A missing id reads as 0 and a fractional one is truncated toward zero, e.g. 7.9 gives 7.
qint64 itemId(const json::Object& item) {
    return qint64(_n(json::find(item, "id")));
}

// Only the key's presence counts, whatever its value.
bool hasPrice(const json::Object& item) {
    return json::find(item, "price") != nullptr;
}

// Case-insensitive substring match of the trimmed search against the text form of name, code or
// aliases; an empty search matches every item and missing keys are skipped.
bool matchesSearch(const json::Object& item, const QString& search) {
    const QString wanted = search.trimmed().toLower();
    if (wanted.isEmpty()) {
        return true;
    }
    for (const char* key : {"name", "code", "aliases"}) {
        const json::Value* v = json::find(item, key);
        if (v && json::textForm(*v).toLower().contains(wanted)) {
            return true;
        }
    }
    return false;
}

// The key is what the form stores and the body carries; the label is what the desk shows.
// DeskForm's default method "cash" is the first entry.
const std::vector<Choice> kPaymentMethods = {
    {"cash", "نقدًا"},    {"card", "بطاقة"},      {"instapay", "إنستاباي"},
    {"wallet", "محفظة"}, {"bank", "تحويل بنكي"},
};
const std::vector<Choice> kResultDeliveries = {
    {"pickup", "من الفرع"},
    {"whatsapp", "واتساب"},
    {"email", "بريد إلكتروني"},
    {"app", "تطبيق زوفو"},
};
const std::vector<Choice> kHeardFrom = {
    {"doctor", "طبيب"}, {"facebook", "فيسبوك"},       {"friend", "صديق أو قريب"},
    {"ad", "إعلان"},    {"passing", "مرّ على المكان"}, {"company", "جهة العمل"},
    {"other", "أخرى"},
};
// DeskExtras defaults to "years" here and "pickup" in kResultDeliveries, each the first entry.
const std::vector<Choice> kAgeUnits = {{"years", "سنة"}, {"months", "شهر"}, {"days", "يوم"}};

// age_unit and result_delivery are always written; text fields are trimmed and left out when
// empty. discount_card goes only without a company, company_grade and referral_letter only with
// one, so the same extras give different keys when the company changes.
void DeskExtras::appendJson(json::Object& body, const json::Object* company) const {
    auto put = [&body](const char* key, const QString& text) {
        if (!text.isEmpty()) {
            body[key] = json::fromQString(text);
        }
    };
    body["age_unit"] = json::fromQString(ageUnit);
    put("national_id", asciiDigits(nationalId.trimmed()));
    put("email", email.trimmed());
    put("address", address.trimmed());
    put("sales_rep", salesRep.trimmed());
    put("employer", employer.trimmed());
    if (!company) {
        put("discount_card", discountCard.trimmed());
    }
    body["result_delivery"] = json::fromQString(resultDelivery);
    if (heardFrom) {
        body["heard_from"] = json::fromQString(*heardFrom);
    }
    if (company) {
        if (companyGrade) {
            body["company_grade"] = json::fromQString(*companyGrade);
        }
        body["referral_letter"] = referralLetter;
    }
    // Written in local time as year-MM-DD HH:MM with zero padding (month 3 and minute 5 become
    // "03" and "05"); seconds are dropped.
    if (readyAt) {
        const QDateTime t = readyAt->toLocalTime();
        const QDate d = t.date();
        body["ready_at"] = json::fromQString(QStringLiteral("%1-%2-%3 %4:%5")
                                                 .arg(d.year())
                                                 .arg(d.month(), 2, 10, QLatin1Char('0'))
                                                 .arg(d.day(), 2, 10, QLatin1Char('0'))
                                                 .arg(t.time().hour(), 2, 10, QLatin1Char('0'))
                                                 .arg(t.time().minute(), 2, 10, QLatin1Char('0')));
    }
}

json::Object DeskExtras::toJson(const json::Object* company) const {
    json::Object body;
    appendJson(body, company);
    return body;
}

// Returns the first failing check. A given national id, after digit conversion, must be exactly 14
// ASCII digits; a given email only needs an '@'; empty fields pass.
std::optional<QString> DeskExtras::problem() const {
    static const QRegularExpression fourteen(QStringLiteral("^[0-9]{14}$"));
    const QString id = asciiDigits(nationalId.trimmed());
    if (!id.isEmpty() && !fourteen.match(id).hasMatch()) {
        return QStringLiteral("الرقم القومي 14 رقمًا.");
    }
    const QString mail = email.trimmed();
    if (!mail.isEmpty() && !mail.contains(QLatin1Char('@'))) {
        return QStringLiteral("البريد الإلكتروني غير صحيح.");
    }
    return std::nullopt;
}

// Packages come before tests, each in catalogue order rather than tick order. The pointers point
// into catalog, and two catalogue entries with the same ticked id are both collected.
std::vector<const json::Object*> selectedItems(const json::Object& catalog, const DeskForm& form) {
    std::vector<const json::Object*> items;
    auto collect = [&items](const json::Array& list, const OrderedIds& ids) {
        for (const json::Value& v : list) {
            if (v.is_object() && ids.contains(itemId(v.get_object()))) {
                items.push_back(&v.get_object());
            }
        }
    };
    collect(panels(catalog), form.panels);
    collect(tests(catalog), form.tests);
    return items;
}

// Example: items priced 200 and 300 with company discount_percent 10 and cover_percent 80 give 500
// × 0.9 = 450, then 450 × 0.2 = 90. Without a company and a typed discount of 50 the result is 500
// − 50 = 450. Missing percentages read as 0.
double deskTotal(const json::Object& catalog, const DeskForm& form) {
    const json::Object* company = form.company ? &*form.company : nullptr;
    const double discountFactor =
        company ? 1 - _n(json::find(*company, "discount_percent")) / 100 : 1;
    double d = 0;
    for (const json::Object* item : selectedItems(catalog, form)) {
        d += _n(json::find(*item, "price")) * discountFactor;
    }
    if (!company) {
        d -= _n(typedNumber(form.discount));
    }
    const double coverFactor = company ? 1 - _n(json::find(*company, "cover_percent")) / 100 : 1;
    return d * coverFactor;
}

// A new patient needs a name of at least two characters and a phone; choosing an existing patient
// skips that check. Number fields are checked after digit conversion, and empty ones are allowed.
std::optional<QString> saveProblem(const DeskForm& form) {
    if (form.tests.empty() && form.panels.empty()) {
        return QStringLiteral("اختر فحص أشعة واحدًا على الأقل.");
    }
    if (!form.patient && (form.name.trimmed().size() < 2 || form.phone.trimmed().isEmpty())) {
        return QStringLiteral("اكتب اسم المريض وموبايله.");
    }
    if (auto problem = form.extras.problem()) {
        return problem;
    }
    for (const QString* text : {&form.discount, &form.paid, &form.age}) {
        const QString typed = typedNumber(*text);
        if (!typed.isEmpty() && !isNumberText(typed)) {
            return QStringLiteral("توجد خانة أرقام مكتوبة بشكل غير صحيح.");
        }
    }
    return std::nullopt;
}

// A new patient sends name, phone in ASCII digits, optional gender and age; an existing one sends
// patient_id only when its object has an id.
json::Object saveBody(const DeskForm& form) {
    json::Object body;
    if (!form.patient) {
        body["name"] = json::fromQString(form.name.trimmed());
        body["phone"] = json::fromQString(asciiDigits(form.phone.trimmed()));
        if (form.gender) {
            body["gender"] = json::fromQString(*form.gender);
        }
        // Age is sent only as a whole number that fits qint64: "30" (or its Arabic-Indic form)
        // gives 30, while "4.5" is left out.
        static const QRegularExpression whole(QStringLiteral("^[0-9]+$"));
        const QString age = typedNumber(form.age);
        bool ok = false;
        const qint64 years = age.toLongLong(&ok);
        if (ok && whole.match(age).hasMatch()) {
            body["age"] = years;
        }
    } else if (const json::Value* id = json::find(*form.patient, "id")) {
        body["patient_id"] = *id;
    }
    // Ids go in tick order here, unlike selectedItems.
    json::Array testIds, panelIds;
    for (qint64 id : form.tests.ids) {
        testIds.push_back(id);
    }
    for (qint64 id : form.panels.ids) {
        panelIds.push_back(id);
    }
    body["test_ids"] = std::move(testIds);
    body["panel_ids"] = std::move(panelIds);
    const json::Object* company = form.company ? &*form.company : nullptr;
    if (company) {
        if (const json::Value* id = json::find(*company, "id")) {
            body["company_id"] = *id;
        }
        const QString member = form.memberNo.trimmed();
        if (!member.isEmpty()) {
            body["member_no"] = json::fromQString(member);
        }
    }
    // discount goes only without a company, paid whenever something is typed; text that does not
    // parse becomes 0 through _n.
    const QString discount = typedNumber(form.discount);
    if (!company && !discount.isEmpty()) {
        body["discount"] = _n(discount);
    }
    const QString paid = typedNumber(form.paid);
    if (!paid.isEmpty()) {
        body["paid"] = _n(paid);
    }
    body["method"] = json::fromQString(form.method);
    const QString referred = form.referredBy.trimmed();
    if (!referred.isEmpty()) {
        body["referred_by"] = json::fromQString(referred);
    }
    body["client_ref"] = json::fromQString(form.clientRef);
    // The extras get the same company pointer, so their company-dependent keys agree with
    // company_id above.
    form.extras.appendJson(body, company);
    return body;
}

}  // namespace zuvo::desk
