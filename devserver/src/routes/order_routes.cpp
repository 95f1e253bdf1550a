/*
 * Serves a facility's orders: the list, single orders, the dashboard, the courier list, and the
 * actions quote, reject, advance, cancel, assign courier and upload result. Each handler first
 * uses memberFacility to confirm that the caller is an active, non-invited member of the facility
 * in the path. It then validates any input before opening a database write. Inside the write,
 * loadOrder expires overdue orders and fetches the row only within that facility. The handler then
 * checks the status, updates the row, stamps it with touch and replies with orderJson built from
 * the updated data.
 */
#include <charconv>
#include <cmath>

#include "attachments.h"
#include "orders.h"
#include "routes.h"

namespace zuvo::devserver {

namespace {

// per_page defaults to this when absent, and intParam caps it at kMaxPageSize.
constexpr int kDefaultPageSize = 50;
constexpr int kMaxPageSize = 100;
// One upload may carry at most this many result files.
constexpr std::size_t kMaxResultFiles = 5;
// The application lets a result file be this large, whatever --max-file-bytes says.
constexpr std::size_t kMaxResultFileBytes = 20u * 1024 * 1024;
// amount() accepts prices and fees from 0 up to this value, both ends included.
constexpr double kMaxAmount = 1'000'000;

const std::string kNotFound = "الطلب غير موجود.";

// Gives an empty view when the key is missing or holds a non-string. Comparisons such as ==
// "pending" are then simply false.
std::string_view textOf(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string_view(v->as_string()) : std::string_view();
}

// The facility of the path, when the caller is one of its active members.
std::int64_t memberFacility(Call& call) {
    const std::int64_t facilityId = call.pathId(1);
    // step() is true only when a matching membership row exists. Invited or inactive members
    // therefore fail.
    const bool member = call.app.db.read([&] {
        return call.app.db
            .query(
                "SELECT 1 FROM memberships WHERE user_id = ? AND provider_id = ? AND invited = 0 "
                "AND is_active = 1",
                call.userId(), facilityId)
            .step();
    });
    // A non-member is refused before any of the handler's input is read.
    if (!member) {
        throw HttpError{403, "لا تملك صلاحية الوصول لطلبات هذه المنشأة.", {}};
    }
    return facilityId;
}

// Holds the order columns that the handlers' checks and calculations need. respondBy and contract
// stay empty when the column is NULL.
struct OrderRow {
    std::int64_t id = 0;
    std::string status;
    std::string fulfilment;
    std::string source;
    std::optional<std::int64_t> respondBy;
    std::optional<json::object> contract;
    double deliveryFee = 0;
    double total = 0;
    double companyShare = 0;
    double paidAmount = 0;
};

// The facility's order, after overdue orders have expired. Call inside a write.
OrderRow loadOrder(Call& call, std::int64_t facilityId, std::int64_t orderId) {
    auto& db = call.app.db;
    // This runs in the caller's write, so the expiry, the status check that follows and the update
    // all see the same state.
    expireOverdue(db, call.app.clock.now());
    auto q = db.query(
        "SELECT id, status, fulfilment, source, respond_by, contract, delivery_fee, "
        "COALESCE(total, 0), company_share, paid_amount FROM orders "
        "WHERE id = ? AND provider_id = ?",
        orderId, facilityId);
    if (!q.step()) {
        throw HttpError{404, kNotFound, {}};
    }
    OrderRow o;
    o.id = q.integer(0);
    o.status = q.text(1);
    o.fulfilment = q.text(2);
    o.source = q.text(3);
    if (!q.isNull(4)) {
        o.respondBy = q.integer(4);
    }
    if (!q.isNull(5)) {
        // When the stored contract fails to parse or is not an object, contract stays empty and
        // quoteOrder treats the order as having no contract.
        boost::system::error_code ec;
        auto parsed = json::parse(q.text(5), ec);
        if (!ec && parsed.is_object()) {
            o.contract = std::move(parsed.as_object());
        }
    }
    o.deliveryFee = q.real(6);
    o.total = q.real(7);
    o.companyShare = q.real(8);
    o.paidAmount = q.real(9);
    return o;
}

// Quoting and rejecting are the answers to a new order, and only before its deadline.
void requireAnswerable(const OrderRow& o, std::int64_t now, std::string_view wrongStatus) {
    // Each caller passes its own message for the wrong-status case.
    if (o.status != "pending") {
        throw HttpError{422, std::string(wrongStatus), {}};
    }
    // The deadline counts as passed at its own second: with respondBy 1000 and now 1000, the order
    // can no longer be answered.
    if (o.respondBy && *o.respondBy <= now) {
        throw HttpError{422, "انتهت مهلة الرد على هذا الطلب، ولم يعد ممكنًا تسعيره أو رفضه.", {}};
    }
}

// Every action calls this after its update, inside the same write, so the order records who acted
// and when.
void touch(Call& call, std::int64_t orderId) {
    // A demo order someone acted on keeps its own times from now on.
    call.app.db.run(
        "UPDATE orders SET updated_at = ?, updated_by = ?, demo_key = NULL WHERE id = ?",
        call.app.clock.now(), call.userId(), orderId);
}

// Called inside the write after the updates, so the reply shows the order as just changed.
void sendOrder(Call& call, int status, std::int64_t orderId) {
    call.send(status, json::object{{"data", orderJson(call.app.db, orderId, call.app.clock.now(),
                                                      call.app.publicBase)}});
}

// Returns the fallback when the parameter is absent. Otherwise the whole text must be an integer
// from 1 to max, so "0", "2a" or per_page=101 add an error and yield nullopt. Both keys get the
// same message.
std::optional<int> intParam(Call& call, FieldErrors& errors, const char* key, int fallback,
                            int max) {
    if (!call.req.has_param(key)) {
        return fallback;
    }
    const std::string text = call.req.get_param_value(key);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > max) {
        errors.add(key, "رقم الصفحة غير صحيح.");
        return std::nullopt;
    }
    return value;
}

void listOrders(Call& call) {
    const std::int64_t facilityId = memberFacility(call);
    FieldErrors errors;
    const auto page = intParam(call, errors, "page", 1, 1'000'000);
    const auto perPage = intParam(call, errors, "per_page", kDefaultPageSize, kMaxPageSize);
    // Both parameters are parsed first, so a bad page and a bad per_page are reported together.
    errors.throwIfAny();

    std::optional<std::string> statuses;
    // Splits on commas, trims each part and drops empty parts: "pending, quoted,," gives
    // ["pending","quoted"]. If no part is left, statuses stays empty and all statuses are listed.
    if (call.req.has_param("status")) {
        json::array list;
        const std::string text = call.req.get_param_value("status");
        std::size_t from = 0;
        while (from <= text.size()) {
            // find returns npos after the last comma, and min turns it into text.size(). from then
            // becomes size + 1 and the loop ends.
            const std::size_t comma = std::min(text.find(',', from), text.size());
            std::string status = trim(std::string_view(text).substr(from, comma - from));
            if (!status.empty()) {
                list.emplace_back(status);
            }
            from = comma + 1;
        }
        if (!list.empty()) {
            statuses = json::serialize(list);
        }
    }

    auto& db = call.app.db;
    const std::int64_t now = call.app.clock.now();
    // The expiry, the count and the page query run in one write, so total and data agree.
    auto answer = db.write([&] {
        expireOverdue(db, now);
        // ?1 is the facility. ?2 is the status list as a JSON array, or NULL for no filter.
        // json_each expands that array for IN.
        constexpr const char* kWhere =
            " FROM orders WHERE provider_id = ?1 "
            "AND (?2 IS NULL OR status IN (SELECT value FROM json_each(?2)))";
        auto count = db.query(std::string("SELECT COUNT(*)") + kWhere, facilityId, statuses);
        count.step();
        const std::int64_t total = count.integer(0);

        json::array data;
        // Newest first, with id breaking ties so that pages do not overlap. Page 3 with per_page
        // 50 gives OFFSET 100.
        auto ids = db.query(std::string("SELECT id") + kWhere +
                                " ORDER BY created_at DESC, id DESC LIMIT ?3 OFFSET ?4",
                            facilityId, statuses, *perPage,
                            static_cast<std::int64_t>(*page - 1) * *perPage);
        while (ids.step()) {
            data.push_back(orderJson(db, ids.integer(0), now, call.app.publicBase));
        }
        // This is ceiling division with a floor of 1: a total of 101 at 50 per page gives 3, and a
        // total of 0 gives 1.
        const std::int64_t lastPage = std::max<std::int64_t>(1, (total + *perPage - 1) / *perPage);
        return json::object{{"data", std::move(data)},
                            {"meta", json::object{{"current_page", *page},
                                                  {"last_page", lastPage},
                                                  {"per_page", *perPage},
                                                  {"total", total}}}};
    });
    call.send(200, answer);
}

void showOrder(Call& call) {
    const std::int64_t facilityId = memberFacility(call);
    const std::int64_t orderId = call.pathId(2);
    call.app.db.write([&] {
        // The row is discarded. The call is there for its 404 and its expiry, which is also why
        // this read runs in a write.
        loadOrder(call, facilityId, orderId);
        sendOrder(call, 200, orderId);
    });
}

void dashboard(Call& call) {
    const std::int64_t facilityId = memberFacility(call);
    auto& db = call.app.db;
    const std::int64_t now = call.app.clock.now();
    auto figures = db.write([&] {
        // Overdue orders are expired first, so the figures count them in their expired state.
        expireOverdue(db, now);
        return dashboardJson(db, facilityId, now);
    });
    call.send(200, json::object{{"data", std::move(figures)}});
}

void couriers(Call& call) {
    const std::int64_t facilityId = memberFacility(call);
    auto& db = call.app.db;
    auto list = db.read([&] {
        json::array out;
        // Only active, non-invited members with the courier role are listed, sorted by name.
        auto q = db.query(
            "SELECT u.id, u.name, u.phone FROM memberships m JOIN users u ON u.id = m.user_id "
            "WHERE m.provider_id = ? AND m.role = 'courier' AND m.is_active = 1 AND m.invited = 0 "
            "ORDER BY u.name",
            facilityId);
        while (q.step()) {
            out.push_back(
                json::object{{"user_id", q.integer(0)}, {"name", q.text(1)}, {"phone", q.text(2)}});
        }
        return out;
    });
    call.send(200, json::object{{"data", std::move(list)}});
}

void rejectOrder(Call& call) {
    const std::int64_t facilityId = memberFacility(call);
    const std::int64_t orderId = call.pathId(2);
    FormCheck check(call);
    // The reason is optional, up to 500 characters. An empty reason is stored as NULL.
    const std::string reason = check.optional("reason", 500);
    check.done();
    auto& db = call.app.db;
    db.write([&] {
        const std::int64_t now = call.app.clock.now();
        requireAnswerable(loadOrder(call, facilityId, orderId), now,
                          "تغيّرت حالة الطلب، لا يمكن رفضه الآن.");
        db.run(
            "UPDATE orders SET status = 'rejected', rejection_reason = ?, closed_at = ? "
            "WHERE id = ?",
            reason.empty() ? std::nullopt : std::optional(reason), now, orderId);
        touch(call, orderId);
        sendOrder(call, 200, orderId);
    });
}

// accepted → preparing → dispatched → completed. Completing without a result needs "force".
void advanceOrder(Call& call) {
    const std::int64_t facilityId = memberFacility(call);
    const std::int64_t orderId = call.pathId(2);
    const auto& body = call.jsonObject();
    bool force = false;
    // An absent or null force means false. Any non-boolean value is a field error.
    if (auto it = body.find("force"); it != body.end() && !it->value().is_null()) {
        if (!it->value().is_bool()) {
            FieldErrors errors;
            errors.add("force", "قيمة غير صحيحة.");
            errors.throwIfAny();
        }
        force = it->value().as_bool();
    }
    auto& db = call.app.db;
    db.write([&] {
        const std::int64_t now = call.app.clock.now();
        const OrderRow o = loadOrder(call, facilityId, orderId);
        // Each call moves the order one step: accepted becomes preparing, and preparing becomes
        // dispatched.
        if (o.status == "accepted" || o.status == "preparing") {
            db.run("UPDATE orders SET status = ? WHERE id = ?",
                   o.status == "accepted" ? "preparing" : "dispatched", orderId);
        } else if (o.status == "dispatched") {
            // Any row in order_results counts as a result.
            const bool hasResult =
                db.query("SELECT 1 FROM order_results WHERE order_id = ?", orderId).step();
            if (!hasResult && !force) {
                throw HttpError{
                    422, "لم تُرفَع نتيجة لهذا الطلب بعد. ارفع النتيجة أو أكّد الإكمال بدونها.", {}};
            }
            // The patient pays the rest at the visit; the platform takes its share of marketplace
            // orders.
            const double commission =
                o.source == "app" ? roundMoney((o.total + o.companyShare) * kCommissionRate) : 0.0;
            // paid_amount is raised to at least the total, and nothing is left pending.
            db.run(
                "UPDATE orders SET status = 'completed', completed_at = ?, "
                "paid_amount = MAX(paid_amount, COALESCE(total, 0)), pending_amount = 0, "
                "commission = ? WHERE id = ?",
                now, commission, orderId);
        } else {
            // Every other status, such as pending, quoted or completed, has no next step.
            throw HttpError{422, "لا توجد خطوة تالية لهذا الطلب في حالته الحالية.", {}};
        }
        touch(call, orderId);
        sendOrder(call, 200, orderId);
    });
}

// Ends an order under way; what the patient paid at the counter is given back.
void cancelOrder(Call& call) {
    const std::int64_t facilityId = memberFacility(call);
    const std::int64_t orderId = call.pathId(2);
    FormCheck check(call);
    const std::string reason = check.required("reason", 500);
    check.done();
    auto& db = call.app.db;
    db.write([&] {
        const OrderRow o = loadOrder(call, facilityId, orderId);
        // Only statuses that isActiveStatus accepts can be cancelled.
        if (!isActiveStatus(o.status)) {
            throw HttpError{422, "لا يمكن إلغاء الطلب في حالته الحالية.", {}};
        }
        // What was paid moves into refunded_amount. Paid 150 with refunded 0 becomes refunded 150
        // and paid 0.
        db.run(
            "UPDATE orders SET status = 'cancelled', cancelled_by = 'provider', "
            "rejection_reason = ?, refunded_amount = refunded_amount + paid_amount, "
            "paid_amount = 0, pending_amount = 0, closed_at = ? WHERE id = ?",
            reason, call.app.clock.now(), orderId);
        touch(call, orderId);
        sendOrder(call, 200, orderId);
    });
}

void assignCourier(Call& call) {
    const std::int64_t facilityId = memberFacility(call);
    const std::int64_t orderId = call.pathId(2);
    const auto& body = call.jsonObject();
    std::optional<std::int64_t> courier;
    FieldErrors errors;
    // user_id must be present. A positive integer assigns that courier, and null stores NULL,
    // which removes the courier. Any other value is rejected.
    auto it = body.find("user_id");
    if (it == body.end()) {
        errors.add("user_id", "اختر المندوب.");
    } else if (it->value().is_int64() && it->value().as_int64() > 0) {
        courier = it->value().as_int64();
    } else if (!it->value().is_null()) {
        errors.add("user_id", "المندوب غير صحيح.");
    }
    errors.throwIfAny();

    auto& db = call.app.db;
    db.write([&] {
        const OrderRow o = loadOrder(call, facilityId, orderId);
        // Only an active order whose fulfilment goesToPatient can have a courier.
        if (!isActiveStatus(o.status) || !goesToPatient(o.fulfilment)) {
            throw HttpError{422, "لا يمكن تعيين مندوب لهذا الطلب.", {}};
        }
        // The courier is checked inside the write, against this facility's active, non-invited
        // couriers.
        if (courier && !db.query("SELECT 1 FROM memberships WHERE user_id = ? AND provider_id = ? "
                                 "AND role = 'courier' AND is_active = 1 AND invited = 0",
                                 *courier, facilityId)
                            .step()) {
            FieldErrors unknown;
            unknown.add("user_id", "المندوب ليس ضمن مندوبي المركز.");
            unknown.throwIfAny();
        }
        db.run("UPDATE orders SET courier_id = ? WHERE id = ?", courier, orderId);
        touch(call, orderId);
        sendOrder(call, 200, orderId);
    });
}

// Accepts only JSON numbers that are finite and between 0 and kMaxAmount. A numeric string such as
// "10" is refused.
std::optional<double> amount(const json::value& v) {
    if (!v.is_number()) {
        return std::nullopt;
    }
    const double d = v.to_number<double>();
    if (!std::isfinite(d) || d < 0 || d > kMaxAmount) {
        return std::nullopt;
    }
    return d;
}

// fee stays empty when delivery_fee is absent or null, so quoteOrder keeps the stored fee.
// decision is set only to "accept" or "reject".
struct QuoteRequest {
    std::vector<OrderLineDraft> lines;
    std::optional<double> fee;
    std::string note;
    std::optional<std::string> decision;
    std::string decisionNote;
};

// Collects every error, keyed by dotted paths such as items.2.name, and throws them all at once
// after the whole body has been read.
QuoteRequest readQuote(Call& call) {
    const auto& body = call.jsonObject();
    FieldErrors errors;
    QuoteRequest q;

    const json::array* items = nullptr;
    if (auto it = body.find("items"); it != body.end() && it->value().is_array()) {
        items = &it->value().as_array();
    }
    if (items == nullptr || items->empty()) {
        errors.add("items", "أضف صنفًا واحدًا على الأقل.");
    } else {
        for (std::size_t i = 0; i < items->size(); ++i) {
            const std::string key = "items." + std::to_string(i);
            if (!(*items)[i].is_object()) {
                errors.add(key, "صنف غير صحيح.");
                continue;
            }
            const auto& item = (*items)[i].as_object();
            OrderLineDraft line;
            if (auto* name = item.if_contains("name"); name && name->is_string()) {
                line.name = trim(name->as_string());
            }
            // A name is required, trimmed, and at most 150 UTF-8 characters long.
            if (line.name.empty() || utf8Length(line.name) > 150) {
                errors.add(key + ".name", "يجب أن يكون لكل صنف اسم.");
            }
            if (auto* qty = item.if_contains("quantity"); qty && !qty->is_null()) {
                const auto n =
                    qty->is_number() ? std::optional(qty->to_number<double>()) : std::nullopt;
                // The quantity must be a whole number from 1 to 100: 2.0 is accepted, 2.5 and 0
                // are not. When it is absent or null, the line keeps its default quantity.
                if (!n || *n != std::floor(*n) || *n < 1 || *n > 100) {
                    errors.add(key + ".quantity", "الكمية غير صحيحة.");
                } else {
                    line.quantity = static_cast<int>(*n);
                }
            }
            if (auto* flag = item.if_contains("available"); flag && !flag->is_null()) {
                if (!flag->is_bool()) {
                    errors.add(key + ".available", "قيمة غير صحيحة.");
                } else {
                    line.available = flag->as_bool();
                }
            }
            if (auto* flag = item.if_contains("is_substitute"); flag && !flag->is_null()) {
                if (!flag->is_bool()) {
                    errors.add(key + ".is_substitute", "قيمة غير صحيحة.");
                } else {
                    line.isSubstitute = flag->as_bool();
                }
            }
            // The unit price may be left out only for a line that is not available.
            auto* price = item.if_contains("unit_price");
            if (price && !price->is_null()) {
                line.unitPrice = amount(*price);
                if (!line.unitPrice) {
                    errors.add(key + ".unit_price", "السعر غير صحيح.");
                }
            } else if (line.available) {
                errors.add(key + ".unit_price", "اكتب سعر " + line.name + ".");
            }
            q.lines.push_back(std::move(line));
        }
        // A quote needs at least one available line.
        const bool anyAvailable =
            std::any_of(q.lines.begin(), q.lines.end(), [](const auto& l) { return l.available; });
        if (!q.lines.empty() && !anyAvailable) {
            errors.add("items", "يجب أن يكون هناك صنف متاح على الأقل، أو ارفض الطلب.");
        }
    }

    // An invalid fee is an error. A null or absent fee leaves q.fee empty.
    if (auto* fee = body.if_contains("delivery_fee"); fee && !fee->is_null()) {
        q.fee = amount(*fee);
        if (!q.fee) {
            errors.add("delivery_fee", "الرسوم غير صحيحة.");
        }
    }
    // A note that is not a string is ignored.
    if (auto* note = body.if_contains("note"); note && note->is_string()) {
        q.note = trim(note->as_string());
        if (utf8Length(q.note) > 500) {
            errors.add("note", "النص أطول من المسموح");
        }
    }
    // Whenever a contract is sent, it must carry a valid decision, whether or not the order's
    // contract is pending. A note that is not a string is ignored.
    if (auto* contract = body.if_contains("contract"); contract && !contract->is_null()) {
        const auto* decision =
            contract->is_object() ? contract->as_object().if_contains("decision") : nullptr;
        if (decision && decision->is_string() &&
            (decision->as_string() == "accept" || decision->as_string() == "reject")) {
            q.decision = std::string(decision->as_string());
        } else {
            errors.add("contract.decision", "راجع الكارنيه واختر قبول التعاقد أو رفضه.");
        }
        if (auto* note =
                contract->is_object() ? contract->as_object().if_contains("note") : nullptr;
            note && note->is_string()) {
            q.decisionNote = trim(note->as_string());
            if (utf8Length(q.decisionNote) > 200) {
                errors.add("contract.note", "النص أطول من المسموح");
            }
        }
    }
    errors.throwIfAny();
    return q;
}

void quoteOrder(Call& call) {
    const std::int64_t facilityId = memberFacility(call);
    const std::int64_t orderId = call.pathId(2);
    QuoteRequest q = readQuote(call);

    auto& db = call.app.db;
    db.write([&] {
        const std::int64_t now = call.app.clock.now();
        OrderRow o = loadOrder(call, facilityId, orderId);
        requireAnswerable(o, now, "تغيّرت حالة الطلب، لا يمكن تسعيره الآن.");

        double discountPercent = 0;
        double coverPercent = 0;
        if (o.contract) {
            auto& contract = *o.contract;
            // A pending contract must be decided in this quote, and a rejection needs a note of at
            // least 3 characters. The decision is written into the loaded contract, which is saved
            // with the quote below.
            if (textOf(contract, "status") == "pending") {
                FieldErrors errors;
                if (!q.decision) {
                    errors.add("contract.decision", "راجع الكارنيه واختر قبول التعاقد أو رفضه.");
                } else if (*q.decision == "reject" && utf8Length(q.decisionNote) < 3) {
                    errors.add("contract.note", "اكتب سبب رفض التعاقد ليعرفه المريض.");
                }
                errors.throwIfAny();
                contract["status"] = *q.decision == "accept" ? "accepted" : "rejected";
                if (!q.decisionNote.empty()) {
                    contract["note"] = q.decisionNote;
                }
            }
            // Percentages apply only to an accepted contract, including one accepted a moment ago.
            // A missing or non-numeric percentage counts as 0.
            if (textOf(contract, "status") == "accepted") {
                auto percent = [&](const char* key) {
                    const auto* v = contract.if_contains(key);
                    return v && v->is_number() ? v->to_number<double>() : 0.0;
                };
                discountPercent = percent("discount_percent");
                coverPercent = percent("cover_percent");
            }
        }

        double scans = 0;
        // Only available lines are summed. Lines of 120 × 2 and 300 × 1 give 540, and an
        // unavailable line adds nothing.
        for (const auto& line : q.lines) {
            if (line.available) {
                scans += line.unitPrice.value_or(0) * line.quantity;
            }
        }
        // Only a visit to the patient carries a fee.
        const double fee = goesToPatient(o.fulfilment) ? q.fee.value_or(o.deliveryFee) : 0.0;
        const QuoteTotals totals = quoteTotals(scans, fee, discountPercent, coverPercent);

        // The old item rows are deleted first, so the order holds exactly the submitted lines.
        db.run("DELETE FROM order_items WHERE order_id = ?", orderId);
        insertOrderItems(db, orderId, q.lines);
        // The quote stays valid for kQuoteValiditySeconds from now. The contract is stored back so
        // that its new decision and note persist.
        db.run(
            "UPDATE orders SET status = 'quoted', quoted_at = ?1, quote_expires_at = ?2, "
            "delivery_fee = ?3, discount = ?4, company_share = ?5, total = ?6, "
            "provider_note = ?7, contract = ?8 WHERE id = ?9",
            now, now + kQuoteValiditySeconds, fee, totals.discount, totals.companyShare,
            totals.total, q.note.empty() ? std::nullopt : std::optional(q.note),
            o.contract ? std::optional(json::serialize(*o.contract)) : std::nullopt, orderId);
        touch(call, orderId);
        sendOrder(call, 200, orderId);
    });
}

void uploadResult(Call& call) {
    const std::int64_t facilityId = memberFacility(call);
    const std::int64_t orderId = call.pathId(2);
    FormCheck check(call);
    const std::string title = check.required("title", 150);
    // Reads up to kMaxResultFiles uploads of at most kMaxResultFileBytes each, from either field
    // name.
    auto uploads =
        readUploads(call, check, "files[]", "files", kMaxResultFiles, kMaxResultFileBytes);
    // The "choose a file" error is added only when readUploads has not already reported a problem
    // with files.
    if (uploads.empty() && !check.failed("files")) {
        check.fail("files", "اختر ملف النتيجة أولًا (PDF أو صورة).");
    }
    check.done();

    auto& db = call.app.db;
    db.write([&] {
        const std::int64_t now = call.app.clock.now();
        const OrderRow o = loadOrder(call, facilityId, orderId);
        // A result can also be added to a completed order.
        if (!isActiveStatus(o.status) && o.status != "completed") {
            throw HttpError{422, "لا يمكن رفع نتيجة لهذا الطلب في حالته الحالية.", {}};
        }
        // One result row groups all the files in this upload, and each file is attached to it with
        // the kind "result".
        const std::int64_t resultId = insertOrderResult(db, orderId, title, call.userId(), now);
        for (const auto& upload : uploads) {
            attachToOrder(db, orderId,
                          insertAttachment(db, facilityId, call.userId(), "result", upload, now),
                          "result", resultId);
        }
        touch(call, orderId);
        sendOrder(call, 201, orderId);
    });
}

}  // namespace

// In each pattern the first number is the facility id and the second the order id. Every route
// needs a signed caller.
void addOrderRoutes(Api& api) {
    api.get(R"(/provider/(\d+)/orders)", Access::Signed, listOrders);
    api.get(R"(/provider/(\d+)/orders/(\d+))", Access::Signed, showOrder);
    api.get(R"(/provider/(\d+)/dashboard)", Access::Signed, dashboard);
    api.get(R"(/provider/(\d+)/couriers)", Access::Signed, couriers);
    api.post(R"(/provider/(\d+)/orders/(\d+)/quote)", Access::Signed, quoteOrder);
    api.post(R"(/provider/(\d+)/orders/(\d+)/reject)", Access::Signed, rejectOrder);
    api.post(R"(/provider/(\d+)/orders/(\d+)/advance)", Access::Signed, advanceOrder);
    api.post(R"(/provider/(\d+)/orders/(\d+)/cancel)", Access::Signed, cancelOrder);
    api.post(R"(/provider/(\d+)/orders/(\d+)/assign)", Access::Signed, assignCourier);
    api.post(R"(/provider/(\d+)/orders/(\d+)/results)", Access::Signed, uploadResult);
}

}  // namespace zuvo::devserver
