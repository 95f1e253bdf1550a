/*
 * Declares the order model filled from server JSON, the editable quote line with its total and
 * checks, the table of list groups, and OrderWording for the texts that differ by facility kind.
 * Order keeps the raw server object in data. Its inline accessors read further keys from data on
 * each call instead of storing them at parse time. OrderWording can only be made through of(),
 * which narrows the kind to pharmacy, lab or radiology.
 */
#pragma once

// Marketplace orders as the server sends them, the order groups of the lists, the wording that
// differs by facility kind, and the quote arithmetic.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "json/json.h"
#include "models/models.h"

namespace zuvo {

struct OrderItem {
    qint64 id = 0;
    QString name;
    qint64 quantity = 1;
    // Stays empty when the server sent no price, which quoteProblem treats as unpriced rather than
    // free.
    std::optional<double> unitPrice;
    bool available = true;
    bool isSubstitute = false;
    bool removedByPatient = false;
    // This is the server's figure and is never recomputed from quantity and price.
    double lineTotal = 0;

    static OrderItem fromJson(const json::Object& o);
};

struct OrderLine {
    QString name;
    qint64 quantity = 1;

    static OrderLine fromJson(const json::Object& o);
};

struct OrderAttachment {
    qint64 id = 0;
    QString kind = QStringLiteral("file");
    // Stays empty when the server sent no mime key.
    std::optional<QString> mime;

    static OrderAttachment fromJson(const json::Object& o);
};

struct OrderResult {
    QString title;
    QString recordDate;
    std::vector<OrderAttachment> files;

    static OrderResult fromJson(const json::Object& o);
};

struct Order {
    double companyShare = 0;
    std::optional<json::Object> contract;
    std::optional<double> patientPays;
    // The complete server object, which the accessors at the end of this struct read from.
    json::Object data;
    QString source = QStringLiteral("app");
    double discount = 0;
    std::optional<QString> referredBy;
    std::optional<qint64> courierId;
    double paidAmount = 0;
    double pendingAmount = 0;
    std::optional<json::Object> prescription;
    qint64 id = 0;
    QString code;
    FacilityType type = FacilityType::pharmacy;
    QString status = QStringLiteral("pending");
    QString fulfilment = QStringLiteral("delivery");
    // fromJson falls back to Clock::now() when created_at is missing, so this is always set after
    // parsing.
    QDateTime createdAt;
    std::optional<QString> notes;
    QString substitutes = QStringLiteral("ask");
    std::optional<json::Object> address;
    std::optional<QString> contactPhone;
    std::optional<QDateTime> scheduledFor;
    double deliveryFee = 0;
    // Kept optional so a missing total can be told apart from a total of 0.
    std::optional<double> total;
    std::optional<QString> providerNote;
    std::optional<QString> rejectionReason;
    std::optional<QString> cancelledBy;
    std::optional<QDateTime> respondBy;
    std::optional<QDateTime> quoteExpiresAt;
    std::vector<OrderItem> items;
    std::vector<OrderLine> requestItems;
    std::vector<OrderAttachment> attachments;
    std::vector<OrderResult> results;
    std::optional<Patient> patient;

    static Order fromJson(const json::Object& o);

    bool isQuoted() const { return status == QLatin1String("quoted"); }
    bool isFinal() const;
    // True for lab and radiology only. Clinics and other kinds count as not lab here.
    bool isLab() const { return type == FacilityType::lab || type == FacilityType::radiology; }
    // Only delivery and home_visit carry a fee. Any other fulfilment does not.
    bool hasDeliveryFee() const {
        return fulfilment == QLatin1String("delivery") || fulfilment == QLatin1String("home_visit");
    }
    std::optional<QString> contractStatus() const;
    std::vector<OrderAttachment> insuranceCards() const;
    std::optional<QString> landmark() const;
    QString fullAddress() const;
    // These accessors parse from data each time they are called, so repeated calls repeat the
    // lookup.
    std::optional<QDateTime> handedOverAt() const { return _toDate(data, "handed_over_at"); }
    std::optional<QString> handedTo() const { return json::optString(data, "handed_to"); }
    std::optional<QDateTime> readyAt() const { return _toDate(data, "ready_at"); }
    std::optional<QDateTime> resultNotifiedAt() const {
        return _toDate(data, "result_notified_at");
    }
    std::optional<QString> resultDelivery() const {
        return json::optString(data, "result_delivery");
    }
    std::optional<QString> registeredBy() const { return json::optString(data, "registered_by"); }
    std::optional<QString> updatedBy() const { return json::optString(data, "updated_by"); }
};

struct ProviderDashboard {
    qint64 ordersPending = 0;
    qint64 ordersInProgress = 0;
    qint64 ordersCompletedToday = 0;
    double revenueToday = 0;
    double commissionUnsettled = 0;

    static ProviderDashboard fromJson(const json::Object& o);
};

// The editable line of the quote editor.
struct QuoteLine {
    // Set only by fromItem. Lines typed fresh in the editor leave it empty, so _cleanName leaves
    // their names alone.
    std::optional<QString> requestedName;
    QString name;
    qint64 quantity = 1;
    std::optional<double> unitPrice;
    bool available = true;
    bool isSubstitute = false;

    static QuoteLine fromItem(const OrderItem& item);
    json::Object toJson() const;
    // The name as sent: an accidental doubling of the requested name is undone.
    QString _cleanName() const;
};

double quoteTotal(const std::vector<QuoteLine>& lines, double fee);
std::optional<QString> quoteProblem(const std::vector<QuoteLine>& lines);

// The order of these members must match the entries in orderGroups(), because infoOf indexes the
// table by enum value.
enum class OrderGroup { fresh, waiting, active, past };

struct OrderGroupInfo {
    OrderGroup group;
    QString label;
    // These are the order statuses shown under this group's tab.
    QStringList statuses;
    QString emptyText;
};

const std::vector<OrderGroupInfo>& orderGroups();
const OrderGroupInfo& infoOf(OrderGroup group);

// Texts that differ by the order's facility kind; clinics and anything else read as a pharmacy.
class OrderWording {
  public:
    static OrderWording of(FacilityType type);
    FacilityType type() const { return type_; }

    QString feeLabel() const;
    QString phoneLabel() const;
    QString facility() const;
    QString itemName() const;
    QString visitTitle() const;
    QString switchLabel() const;
    QString settingsTitle() const;
    QString itemsTitle() const;
    QString payLine() const;
    QString photosTitle() const;
    QString quoteHint() const;
    QString resultsToolTitle() const;
    QString resultsToolHint() const;
    QString itemIcon() const;  // name of a bundled icon
    QString accent() const;    // "#RRGGBB"
    // Because of() only yields three kinds, this is true exactly for lab and radiology.
    bool isLab() const { return type_ != FacilityType::pharmacy; }
    bool hasSubstitutes() const { return type_ == FacilityType::pharmacy; }

    static QString substituteText(const QString& value);
    QString summary(const Order& order) const;
    std::optional<QString> nextLabel(const Order& order) const;
    QString completionQuestion(const Order& order) const;

  private:
    // The constructor is private, so every instance goes through of() and its narrowing of the
    // kind.
    explicit OrderWording(FacilityType type) : type_(type) {}
    QString _pick(const char* pharmacy, const char* lab, const char* radiology) const;
    FacilityType type_;
};

// "#RRGGBB" of a status: pending amber, quoted orange, in progress teal, completed green, else red.
QString orderStatusColor(const QString& status);

}  // namespace zuvo
