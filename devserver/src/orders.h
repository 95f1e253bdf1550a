#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db.h"

namespace zuvo::devserver {

// Marketplace orders (and, later, the desk's visits, stored as orders of source "desk").

// A pending order still unanswered this long after its deadline is expired by the server; until
// then the centre sees it as past its deadline.
inline constexpr std::int64_t kUnansweredGraceSeconds = 60 * 60;
// How long the patient has to accept a quote.
inline constexpr std::int64_t kQuoteValiditySeconds = 24 * 60 * 60;
// The platform's share of a completed marketplace order.
inline constexpr double kCommissionRate = 0.10;
// A new marketplace order has this long to be quoted.
inline constexpr std::int64_t kResponseSeconds = 30 * 60;

bool isOrderStatus(std::string_view status);
bool isActiveStatus(std::string_view status);  // accepted, preparing, dispatched
// Fulfilments with a visit to the patient's address, where a fee and a courier apply.
bool goesToPatient(std::string_view fulfilment);

// Times: the API speaks ISO-8601 in UTC; "today" is the server's local day.
std::string isoTime(std::int64_t t);
std::string localDate(std::int64_t t);
std::int64_t startOfLocalDay(std::int64_t t);
// hour:minute local time, dayOffset days from the day of now.
std::int64_t localTimeOn(std::int64_t now, int dayOffset, int hour, int minute);

double roundMoney(double amount);

// What a quote comes to. The discount is taken from the scans before the cover; the fee is
// neither discounted nor covered.
struct QuoteTotals {
    double discount = 0;
    double companyShare = 0;
    double total = 0;  // what the patient pays, fee included
};
QuoteTotals quoteTotals(double scansTotal, double fee, double discountPercent, double coverPercent);

// Moves overdue orders to expired. Call inside a write, before answering about orders.
void expireOverdue(Db& db, std::int64_t now);

// The order as the API answers it. Call under the store's lock.
boost::json::object orderJson(Db& db, std::int64_t orderId, std::int64_t now,
                              const std::string& publicBase);
// Today's figures of a facility, computed from its orders. Call under the store's lock.
boost::json::object dashboardJson(Db& db, std::int64_t providerId, std::int64_t now);

// A step refused by the order rules; the text is for the console of the demo commands.
class OrderRuleError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The patient's side, for the demo: each runs in its own transaction and throws OrderRuleError
// when the order is not there or not quoted.
void acceptQuote(Db& db, std::int64_t orderId, std::int64_t now);
void lapseQuote(Db& db, std::int64_t orderId, std::int64_t now);

// A new order as the store keeps it; insertOrder gives it the next id and its code.
struct OrderLineDraft {
    std::string name;
    int quantity = 1;
    std::optional<double> unitPrice;
    bool available = true;
    bool isSubstitute = false;
    bool removedByPatient = false;
};
struct OrderDraft {
    std::int64_t providerId = 0;
    std::string type = "radiology";
    std::string source = "app";
    std::string status = "pending";
    std::string fulfilment = "branch_visit";
    std::optional<std::int64_t> patientId;
    std::optional<std::string> contactPhone;
    std::optional<boost::json::object> address;
    std::optional<boost::json::object> contract;
    std::optional<boost::json::object> prescription;
    std::optional<std::string> notes;
    std::optional<std::string> providerNote;
    std::optional<std::string> rejectionReason;
    std::optional<std::string> cancelledBy;
    std::optional<std::int64_t> courierId;
    double deliveryFee = 0;
    double discount = 0;
    double companyShare = 0;
    std::optional<double> total;
    double paidAmount = 0;
    double refundedAmount = 0;
    double commission = 0;
    std::optional<std::int64_t> commissionSettledAt;
    std::int64_t createdAt = 0;
    std::optional<std::int64_t> respondBy;
    std::optional<std::int64_t> quotedAt;
    std::optional<std::int64_t> quoteExpiresAt;
    std::optional<std::int64_t> acceptedAt;
    std::optional<std::int64_t> scheduledFor;
    std::optional<std::int64_t> completedAt;
    std::optional<std::int64_t> closedAt;
    std::optional<std::string> demoKey;
    std::vector<OrderLineDraft> items;
    std::vector<std::pair<std::string, int>> requestItems;
};
// Call inside a write.
std::int64_t insertOrder(Db& db, const OrderDraft& draft);
void insertOrderItems(Db& db, std::int64_t orderId, const std::vector<OrderLineDraft>& items);
// Links a stored attachment to the order (kind "file", "insurance" or "result").
void attachToOrder(Db& db, std::int64_t orderId, std::int64_t attachmentId, std::string_view kind,
                   std::optional<std::int64_t> resultId = std::nullopt);
// A result with today's date; its files are attached afterwards with attachToOrder.
std::int64_t insertOrderResult(Db& db, std::int64_t orderId, std::string_view title,
                               std::optional<std::int64_t> createdBy, std::int64_t now);

// The code shown for an order id.
std::string orderCode(std::int64_t id);

}  // namespace zuvo::devserver
