#pragma once

// The desk's rules without widgets: totals, the search filter, the checks before a save and the
// body it sends. The screen keeps its form in a DeskForm and asks these functions.

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "json/json.h"

namespace zuvo::desk {

// A number read from the catalogue or a text field: its text form as a real number, else 0.
double _n(const json::Value* value);
double _n(const QString& text);
// A typed number: an integer or a finite real, in ASCII digits (already trimmed and converted).
bool isNumberText(const QString& text);
// Trimmed with Arabic-Indic digits turned into ASCII.
QString typedNumber(const QString& text);

// "{microseconds since the epoch}-{random below 2^30}": one per visit being registered.
QString newClientRef();

// Ids in the order they were ticked, each once.
struct OrderedIds {
    std::vector<qint64> ids;
    bool contains(qint64 id) const;
    void add(qint64 id);
    void remove(qint64 id);
    bool empty() const { return ids.empty(); }
    size_t size() const { return ids.size(); }
};

// The catalogue's lists (a missing list counts as empty).
const json::Array& tests(const json::Object& catalog);
const json::Array& panels(const json::Object& catalog);
const json::Array& companies(const json::Object& catalog);
qint64 itemId(const json::Object& item);
bool hasPrice(const json::Object& item);
bool matchesSearch(const json::Object& item, const QString& search);

// The extra visit data: patient details, result delivery and company specifics.
struct DeskExtras {
    QString ageUnit = QStringLiteral("years");
    QString nationalId, email, address, salesRep, employer, discountCard;
    std::optional<QDateTime> readyAt;
    QString resultDelivery = QStringLiteral("pickup");
    std::optional<QString> heardFrom;
    std::optional<QString> companyGrade;
    bool referralLetter = false;

    // The extra keys of the save body, in their order.
    void appendJson(json::Object& body, const json::Object* company) const;
    json::Object toJson(const json::Object* company) const;
    std::optional<QString> problem() const;
};

struct Choice {
    const char* key;
    const char* label;
};
extern const std::vector<Choice> kPaymentMethods;
extern const std::vector<Choice> kResultDeliveries;
extern const std::vector<Choice> kHeardFrom;
extern const std::vector<Choice> kAgeUnits;

struct DeskForm {
    QString name, phone, age, referredBy, discount, paid, memberNo;
    std::optional<QString> gender;
    QString method = QStringLiteral("cash");
    std::optional<json::Object> patient;
    std::optional<json::Object> company;
    OrderedIds tests, panels;
    DeskExtras extras;
    QString clientRef;
};

// The selected catalogue items: packages first, then tests, each in catalogue order.
std::vector<const json::Object*> selectedItems(const json::Object& catalog, const DeskForm& form);
// List prices less the company's discount, or less the typed discount without a company; then
// the share the company does not cover. Neither clamped nor rounded.
double deskTotal(const json::Object& catalog, const DeskForm& form);
// The first reason not to save, in the order the receptionist should fix them.
std::optional<QString> saveProblem(const DeskForm& form);
json::Object saveBody(const DeskForm& form);

}  // namespace zuvo::desk
