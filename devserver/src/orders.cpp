/*
 * Provides the dev server's order model: the status vocabulary, time and money helpers, and the
 * SQL that reads and writes orders through Db. orderJson builds one order's full JSON from a
 * joined row, then runs separate queries for items, request items, loose attachments and results
 * with their files. insertOrder picks the next id itself, writes the order row, then its items and
 * request items with positions counted from 1. acceptQuote and lapseQuote work inside db.write and
 * first lapse overdue orders, so a quote past its expiry can never be accepted. Times are Unix
 * seconds; isoTime prints UTC, while the date and day helpers use local time.
 */
#include "orders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>

namespace zuvo::devserver {

namespace json = boost::json;

namespace {

// The full set that isOrderStatus accepts; the nine strings must match the literals used in the
// SQL below.
constexpr std::array<std::string_view, 9> kStatuses = {"pending",   "quoted",     "accepted",
                                                       "preparing", "dispatched", "completed",
                                                       "rejected",  "expired",    "cancelled"};

// localtime_r fills a caller-owned tm, so concurrent calls don't share the static buffer that
// localtime uses.
std::tm localTm(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return tm;
}

json::value optionalText(const Stmt& q, int column) {
    return q.isNull(column) ? json::value(nullptr) : json::value(q.text(column));
}

json::value optionalTime(const Stmt& q, int column) {
    return q.isNull(column) ? json::value(nullptr) : json::value(isoTime(q.integer(column)));
}

// A stored value that fails to parse, or parses to something other than an object (an array or a
// bare string), comes back as null instead of throwing.
json::value optionalObject(const Stmt& q, int column) {
    if (q.isNull(column)) {
        return nullptr;
    }
    boost::system::error_code ec;
    json::value v = json::parse(q.text(column), ec);
    return ec || !v.is_object() ? json::value(nullptr) : v;
}

// An absent object stays empty rather than becoming the text "null", so the column is bound the
// way Db binds an empty optional.
std::optional<std::string> serialized(const std::optional<json::object>& o) {
    return o ? std::optional(json::serialize(*o)) : std::nullopt;
}

// Whole years between a "YYYY-MM-DD" birth date and the local day of now.
json::value ageOn(const std::string& birthDate, std::int64_t now) {
    int y = 0;
    int m = 0;
    int d = 0;
    // Needs all three numbers; extra text after the day is ignored, and anything that yields fewer
    // than three fields gives a null age.
    if (std::sscanf(birthDate.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) {
        return nullptr;
    }
    const std::tm today = localTm(now);
    int age = today.tm_year + 1900 - y;
    // One is taken off until the birthday has come this year: born on month 6 day 15, checked on
    // month 6 day 14 of the year 24 later, gives 24 - 1 = 23.
    if (today.tm_mon + 1 < m || (today.tm_mon + 1 == m && today.tm_mday < d)) {
        --age;
    }
    // A birth date later than today gives a negative count, which is reported as null.
    return age >= 0 ? json::value(age) : json::value(nullptr);
}

// The URL is the public base plus the attachment id, so it works only where the server answers
// /api/attachments/<id>.
json::object fileJson(std::int64_t attachmentId, std::string_view kind, std::string mime,
                      const std::string& publicBase) {
    return {{"id", attachmentId},
            {"kind", kind},
            {"mime", std::move(mime)},
            {"url", publicBase + "/api/attachments/" + std::to_string(attachmentId)}};
}

// Whole pounds as integers, so answers read 150 rather than 1.5E2.
json::value money(double amount) {
    // Rounds to pence first, so 149.999 becomes 150.0 and is then sent as the integer 150, while
    // 12.3 stays a double.
    const double rounded = roundMoney(amount);
    // The 1e15 bound keeps the cast well inside the int64 range.
    if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e15) {
        return static_cast<std::int64_t>(rounded);
    }
    return rounded;
}

}  // namespace

bool isOrderStatus(std::string_view status) {
    return std::find(kStatuses.begin(), kStatuses.end(), status) != kStatuses.end();
}

// The same three statuses that dashboardJson counts as in progress.
bool isActiveStatus(std::string_view status) {
    return status == "accepted" || status == "preparing" || status == "dispatched";
}

bool goesToPatient(std::string_view fulfilment) {
    return fulfilment == "home_visit" || fulfilment == "delivery";
}

// Always UTC with a trailing Z; the 20-character result fits the 32-byte buffer.
std::string isoTime(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string localDate(std::int64_t t) {
    const std::tm tm = localTm(t);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// Local midnight of the day that holds t.
std::int64_t startOfLocalDay(std::int64_t t) {
    return localTimeOn(t, 0, 0, 0);
}

// mktime normalises the day overflow, so day offset 1 on the last day of a month gives the 1st of
// the next month; tm_isdst = -1 lets mktime decide whether DST is in force on that day.
std::int64_t localTimeOn(std::int64_t now, int dayOffset, int hour, int minute) {
    std::tm tm = localTm(now);
    tm.tm_mday += dayOffset;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

// Rounds to two decimals with std::round, so halves go away from zero.
double roundMoney(double amount) {
    return std::round(amount * 100.0) / 100.0;
}

// The discount comes off first, the company covers a share of what is left, and the fee is neither
// discounted nor covered: scans 200, discount 10% gives 20, cover 50% of 180 gives 90, fee 15
// gives a total of 200 - 20 - 90 + 15 = 105.
QuoteTotals quoteTotals(double scansTotal, double fee, double discountPercent,
                        double coverPercent) {
    QuoteTotals t;
    t.discount = roundMoney(scansTotal * discountPercent / 100.0);
    t.companyShare = roundMoney((scansTotal - t.discount) * coverPercent / 100.0);
    t.total = roundMoney(scansTotal - t.discount - t.companyShare + fee);
    return t;
}

// Pending orders get kUnansweredGraceSeconds past respond_by before they expire, while quoted
// orders expire at quote_expires_at itself; rows with a NULL deadline are never expired here.
void expireOverdue(Db& db, std::int64_t now) {
    db.run(
        "UPDATE orders SET status = 'expired', closed_at = ?1, updated_at = ?1 "
        "WHERE status = 'pending' AND respond_by IS NOT NULL AND respond_by + ?2 <= ?1",
        now, kUnansweredGraceSeconds);
    db.run(
        "UPDATE orders SET status = 'expired', closed_at = ?1, updated_at = ?1 "
        "WHERE status = 'quoted' AND quote_expires_at IS NOT NULL AND quote_expires_at <= ?1",
        now);
}

// Throws DbError for an unknown id. The column indexes below follow the SELECT list, so adding or
// moving a column shifts every later index; the courier's name is column 40, the last one.
json::object orderJson(Db& db, std::int64_t orderId, std::int64_t now,
                       const std::string& publicBase) {
    auto q = db.query(
        "SELECT o.id, o.code, o.type, o.source, o.status, o.fulfilment, o.contact_phone, "
        "o.address, o.contract, o.prescription, o.notes, o.referred_by, o.provider_note, "
        "o.rejection_reason, o.cancelled_by, o.courier_id, o.delivery_fee, o.discount, "
        "o.company_share, o.total, o.paid_amount, o.pending_amount, o.refunded_amount, "
        "o.created_at, o.respond_by, o.quote_expires_at, o.scheduled_for, o.completed_at, "
        "o.patient_id, p.relation, p.name, p.gender, p.birth_date, "
        "f.id, f.type, f.name_ar, f.phone, f.city, f.area, f.address, u.name "
        "FROM orders o JOIN providers f ON f.id = o.provider_id "
        "LEFT JOIN patients p ON p.id = o.patient_id "
        "LEFT JOIN users u ON u.id = o.courier_id WHERE o.id = ?",
        orderId);
    if (!q.step()) {
        throw DbError("no such order");
    }
    json::object o;
    o["id"] = q.integer(0);
    o["code"] = q.text(1);
    o["type"] = q.text(2);
    o["source"] = q.text(3);
    o["status"] = q.text(4);
    o["fulfilment"] = q.text(5);
    o["contact_phone"] = optionalText(q, 6);
    o["address"] = optionalObject(q, 7);
    o["contract"] = optionalObject(q, 8);
    o["prescription"] = optionalObject(q, 9);
    o["notes"] = optionalText(q, 10);
    o["referred_by"] = optionalText(q, 11);
    o["provider_note"] = optionalText(q, 12);
    o["rejection_reason"] = optionalText(q, 13);
    o["cancelled_by"] = optionalText(q, 14);
    o["courier_id"] = q.isNull(15) ? json::value(nullptr) : json::value(q.integer(15));
    // The courier object exists only when courier_id is set, and its name comes from the
    // left-joined users row.
    o["courier"] =
        q.isNull(15) ? json::value(nullptr)
                     : json::value(json::object{{"user_id", q.integer(15)}, {"name", q.text(40)}});
    o["delivery_fee"] = money(q.real(16));
    o["discount"] = money(q.real(17));
    o["company_share"] = money(q.real(18));
    // Total is null until the order has one, and patient_pays repeats whatever total holds.
    o["total"] = q.isNull(19) ? json::value(nullptr) : money(q.real(19));
    o["patient_pays"] = o["total"];
    o["paid_amount"] = money(q.real(20));
    o["pending_amount"] = money(q.real(21));
    o["refunded_amount"] = money(q.real(22));
    o["created_at"] = isoTime(q.integer(23));
    o["respond_by"] = optionalTime(q, 24);
    o["quote_expires_at"] = optionalTime(q, 25);
    o["scheduled_for"] = optionalTime(q, 26);
    o["completed_at"] = optionalTime(q, 27);
    if (q.isNull(28)) {
        o["patient"] = nullptr;
    } else {
        json::object patient{{"id", q.integer(28)},
                             {"relation", q.text(29)},
                             {"name", q.text(30)},
                             {"gender", optionalText(q, 31)},
                             {"birth_date", optionalText(q, 32)},
                             {"age", q.isNull(32) ? json::value(nullptr) : ageOn(q.text(32), now)}};
        o["patient"] = std::move(patient);
    }
    o["provider"] = json::object{{"id", q.integer(33)},  {"type", q.text(34)}, {"name", q.text(35)},
                                 {"phone", q.text(36)},  {"city", q.text(37)}, {"area", q.text(38)},
                                 {"address", q.text(39)}};
    // Always false here; nothing in this function reads review data.
    o["reviewed"] = false;

    json::array items;
    double itemsTotal = 0;
    auto i = db.query(
        "SELECT id, name, quantity, unit_price, available, is_substitute, removed_by_patient "
        "FROM order_items WHERE order_id = ? ORDER BY position, id",
        orderId);
    // A line counts as zero when it has no price, is unavailable or was removed by the patient;
    // otherwise price times quantity, rounded: 12.5 × 3 gives 37.5. items_total is the sum of
    // these line totals.
    while (i.step()) {
        const bool available = i.integer(4) != 0;
        const bool removed = i.integer(6) != 0;
        const double lineTotal =
            i.isNull(3) || !available || removed ? 0.0 : roundMoney(i.real(3) * i.integer(2));
        itemsTotal += lineTotal;
        items.push_back(json::object{
            {"id", i.integer(0)},
            {"name", i.text(1)},
            {"quantity", i.integer(2)},
            {"unit_price", i.isNull(3) ? json::value(nullptr) : money(i.real(3))},
            {"available", available},
            {"is_substitute", i.integer(5) != 0},
            {"removed_by_patient", removed},
            {"line_total", money(lineTotal)},
        });
    }
    o["items"] = std::move(items);
    o["items_total"] = money(itemsTotal);

    json::array requestItems;
    auto r = db.query(
        "SELECT name, quantity FROM order_request_items WHERE order_id = ? ORDER BY position, id",
        orderId);
    while (r.step()) {
        requestItems.push_back(json::object{{"name", r.text(0)}, {"quantity", r.integer(1)}});
    }
    o["request_items"] = std::move(requestItems);

    // Only files not tied to a result go here; files with a result_id are listed under that result
    // instead.
    json::array attachments;
    auto a = db.query(
        "SELECT f.attachment_id, f.kind, a.content_type FROM order_files f "
        "JOIN attachments a ON a.id = f.attachment_id "
        "WHERE f.order_id = ? AND f.result_id IS NULL ORDER BY f.id",
        orderId);
    while (a.step()) {
        attachments.push_back(fileJson(a.integer(0), a.text(1), a.text(2), publicBase));
    }
    o["attachments"] = std::move(attachments);

    json::array results;
    auto res = db.query(
        "SELECT id, title, record_date FROM order_results WHERE order_id = ? ORDER BY id", orderId);
    // Runs one extra query per result to collect that result's files.
    while (res.step()) {
        json::array files;
        auto f = db.query(
            "SELECT f.attachment_id, f.kind, a.content_type FROM order_files f "
            "JOIN attachments a ON a.id = f.attachment_id WHERE f.result_id = ? ORDER BY f.id",
            res.integer(0));
        while (f.step()) {
            files.push_back(fileJson(f.integer(0), f.text(1), f.text(2), publicBase));
        }
        results.push_back(json::object{{"id", res.integer(0)},
                                       {"title", res.text(1)},
                                       {"record_date", res.text(2)},
                                       {"files", std::move(files)}});
    }
    o["results"] = std::move(results);
    return o;
}

// Today is the local window [midnight, next midnight). Revenue adds company_share back onto total,
// so it counts the full price of completed orders. Unsettled commission covers every completed
// order with no settle time, whatever the date. appointments_pending counts every accepted order,
// on any day.
json::object dashboardJson(Db& db, std::int64_t providerId, std::int64_t now) {
    const std::int64_t dayStart = startOfLocalDay(now);
    const std::int64_t dayEnd = localTimeOn(now, 1, 0, 0);
    auto q = db.query(
        "SELECT "
        "COUNT(*) FILTER (WHERE status = 'pending'), "
        "COUNT(*) FILTER (WHERE status IN ('accepted','preparing','dispatched')), "
        "COUNT(*) FILTER (WHERE status = 'completed' AND completed_at >= ?2 AND completed_at < "
        "?3), "
        "COALESCE(SUM(total + company_share) FILTER (WHERE status = 'completed' "
        "    AND completed_at >= ?2 AND completed_at < ?3), 0), "
        "COALESCE(SUM(commission) FILTER (WHERE status = 'completed' "
        "    AND commission_settled_at IS NULL), 0), "
        "COUNT(*) FILTER (WHERE status IN ('accepted','preparing','dispatched') "
        "    AND scheduled_for >= ?2 AND scheduled_for < ?3), "
        "COUNT(*) FILTER (WHERE status = 'accepted') "
        "FROM orders WHERE provider_id = ?1",
        providerId, dayStart, dayEnd);
    // An aggregate with no GROUP BY always returns exactly one row, so the step result needs no
    // check.
    q.step();
    return {
        {"orders_pending", q.integer(0)},           {"orders_in_progress", q.integer(1)},
        {"orders_completed_today", q.integer(2)},   {"revenue_today", money(q.real(3))},
        {"commission_unsettled", money(q.real(4))}, {"appointments_today", q.integer(5)},
        {"appointments_pending", q.integer(6)},
    };
}

// Id 1 gives "RX-24001".
std::string orderCode(std::int64_t id) {
    return "RX-" + std::to_string(24000 + id);
}

// The id is read as MAX(id) + 1 before the insert so the code can be built from it; two inserts
// that both read before either writes would pick the same id. updated_at starts equal to
// created_at.
std::int64_t insertOrder(Db& db, const OrderDraft& d) {
    auto next = db.query("SELECT COALESCE(MAX(id), 0) + 1 FROM orders");
    next.step();
    const std::int64_t id = next.integer(0);
    db.run(
        "INSERT INTO orders (id, provider_id, code, type, source, status, fulfilment, patient_id, "
        "contact_phone, address, contract, prescription, notes, provider_note, rejection_reason, "
        "cancelled_by, courier_id, delivery_fee, discount, company_share, total, paid_amount, "
        "refunded_amount, commission, commission_settled_at, created_at, respond_by, quoted_at, "
        "quote_expires_at, accepted_at, scheduled_for, completed_at, closed_at, updated_at, "
        "demo_key) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        id, d.providerId, orderCode(id), d.type, d.source, d.status, d.fulfilment, d.patientId,
        d.contactPhone, serialized(d.address), serialized(d.contract), serialized(d.prescription),
        d.notes, d.providerNote, d.rejectionReason, d.cancelledBy, d.courierId, d.deliveryFee,
        d.discount, d.companyShare, d.total, d.paidAmount, d.refundedAmount, d.commission,
        d.commissionSettledAt, d.createdAt, d.respondBy, d.quotedAt, d.quoteExpiresAt, d.acceptedAt,
        d.scheduledFor, d.completedAt, d.closedAt, d.createdAt, d.demoKey);
    // Items and request items are each numbered from 1 in draft order, which is the order
    // orderJson lists them in.
    insertOrderItems(db, id, d.items);
    int position = 0;
    for (const auto& [name, quantity] : d.requestItems) {
        db.run(
            "INSERT INTO order_request_items (order_id, position, name, quantity) "
            "VALUES (?,?,?,?)",
            id, ++position, name, quantity);
    }
    return id;
}

void insertOrderItems(Db& db, std::int64_t orderId, const std::vector<OrderLineDraft>& items) {
    int position = 0;
    for (const auto& item : items) {
        db.run(
            "INSERT INTO order_items (order_id, position, name, quantity, unit_price, available, "
            "is_substitute, removed_by_patient) VALUES (?,?,?,?,?,?,?,?)",
            orderId, ++position, item.name, item.quantity, item.unitPrice, item.available,
            item.isSubstitute, item.removedByPatient);
    }
}

// With no resultId the file is a loose attachment of the order; with one, it appears under that
// result's files.
void attachToOrder(Db& db, std::int64_t orderId, std::int64_t attachmentId, std::string_view kind,
                   std::optional<std::int64_t> resultId) {
    db.run("INSERT INTO order_files (order_id, attachment_id, kind, result_id) VALUES (?,?,?,?)",
           orderId, attachmentId, kind, resultId);
}

// record_date is the local calendar day of now, and the new result's id comes from lastInsertId.
std::int64_t insertOrderResult(Db& db, std::int64_t orderId, std::string_view title,
                               std::optional<std::int64_t> createdBy, std::int64_t now) {
    db.run(
        "INSERT INTO order_results (order_id, title, record_date, created_by, created_at) "
        "VALUES (?,?,?,?,?)",
        orderId, title, localDate(now), createdBy, now);
    return db.lastInsertId();
}

namespace {

// The quoted order, after overdue quotes have lapsed; throws when it is not there or not quoted.
void requireQuoted(Db& db, std::int64_t orderId, std::int64_t now) {
    // Lapsing overdue orders first means a quote whose expiry has already passed now reads as
    // expired and is refused.
    expireOverdue(db, now);
    auto q = db.query("SELECT status FROM orders WHERE id = ?", orderId);
    if (!q.step()) {
        throw OrderRuleError("no order " + std::to_string(orderId));
    }
    if (q.text(0) != "quoted") {
        throw OrderRuleError("order " + std::to_string(orderId) + " is " + q.text(0) +
                             ", not quoted");
    }
}

}  // namespace

void acceptQuote(Db& db, std::int64_t orderId, std::int64_t now) {
    // The status check and the update run inside the same db.write call.
    db.write([&] {
        requireQuoted(db, orderId, now);
        // Clearing demo_key stops the order from counting as an untouched demo order.
        db.run(
            "UPDATE orders SET status = 'accepted', accepted_at = ?1, updated_at = ?1, "
            "demo_key = NULL WHERE id = ?2",
            now, orderId);
    });
}

void lapseQuote(Db& db, std::int64_t orderId, std::int64_t now) {
    db.write([&] {
        requireQuoted(db, orderId, now);
        // MIN pulls the expiry back to now when the quote lapses early, and leaves an earlier
        // expiry as it was.
        db.run(
            "UPDATE orders SET status = 'expired', quote_expires_at = MIN(quote_expires_at, ?1), "
            "closed_at = ?1, updated_at = ?1, demo_key = NULL WHERE id = ?2",
            now, orderId);
    });
}

}  // namespace zuvo::devserver
