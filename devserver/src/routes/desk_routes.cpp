/*
 * Serves a facility's front desk: its catalogue of tests, panels and contracted companies, patient
 * lookup, registering a walk-in visit as an accepted desk order, and a printable receipt behind a
 * temporary secret link. Each signed-in handler checks membership through requireMember inside the
 * same read or write that does its work. saveVisit checks the whole body first, collecting field
 * errors, and only then writes patient, order, code, items, visit extras and payment in one write;
 * a repeated client_ref answers the first saved order with 200 instead of 201. receiptLink stores
 * only the digest of a random secret, and receipt finds the order by that digest while the link is
 * unexpired and renders it as HTML.
 */
#include <ctime>
#include <sstream>

#include "crypto.h"
#include "desk.h"
#include "orders.h"
#include "routes.h"

namespace zuvo::devserver {

namespace {

// Roles that may use the desk's patient lookup and visit registration; the catalogue and receipt
// links need only membership.
const std::array<std::string_view, 5> kDeskRoles = {"owner", "manager", "receptionist", "cashier",
                                                    "technician"};
// Payment methods accepted by saveVisit; any other value, the empty string included, is a field
// error.
const std::array<std::string_view, 5> kMethods = {"cash", "card", "instapay", "wallet", "bank"};

template <class List>
bool listed(const List& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The caller's role in the centre; 403 unless an active member (and, when asked, a desk role).
std::string requireMember(Call& call, std::int64_t providerId, bool deskRole) {
    // Queries the store directly, so every caller runs it inside its own read or write.
    auto q = call.app.db.query(
        "SELECT role FROM memberships WHERE user_id = ? AND provider_id = ? AND invited = 0 "
        "AND is_active = 1",
        call.userId(), providerId);
    if (!q.step()) {
        throw HttpError{403, "لا تملك صلاحية على هذا المركز.", {}};
    }
    std::string role = q.text(0);
    if (deskRole && !listed(kDeskRoles, role)) {
        throw HttpError{403, "تسجيل المرضى في الشباك غير متاح لدورك.", {}};
    }
    return role;
}

// Rounds to cents and sends whole amounts as JSON integers: 99.999 becomes 100 and 12.5 stays
// 12.5. The 1e15 bound keeps the cast to int64 within range.
json::value money(double amount) {
    const double rounded = std::round(amount * 100) / 100;
    if (rounded == std::floor(rounded) && std::abs(rounded) < 1e15) {
        return static_cast<std::int64_t>(rounded);
    }
    return rounded;
}

// Expects the columns in the order id, name, code, aliases, price, prep; a null price or prep is
// sent as null.
json::object itemJson(Stmt& q) {
    json::object o;
    o["id"] = q.integer(0);
    o["name"] = q.text(1);
    o["code"] = q.text(2);
    o["aliases"] = q.text(3);
    o["price"] = q.isNull(4) ? json::value(nullptr) : money(q.real(4));
    o["prep"] = q.isNull(5) ? json::value(nullptr) : json::value(q.text(5));
    return o;
}

void catalog(Call& call) {
    const std::int64_t provider = call.pathId();
    auto& db = call.app.db;
    json::object answer = db.read([&] {
        requireMember(call, provider, false);
        json::array tests, panels, companies;
        auto q = db.query(
            "SELECT id, name, code, aliases, price, prep, kind FROM desk_items "
            "WHERE provider_id = ? ORDER BY position",
            provider);
        while (q.step()) {
            (q.text(6) == "panel" ? panels : tests).push_back(itemJson(q));
        }
        auto c = db.query(
            "SELECT id, name, discount_percent, cover_percent, grades, requires_letter, terms "
            "FROM desk_companies WHERE provider_id = ? ORDER BY id",
            provider);
        while (c.step()) {
            // Grades are kept as JSON text and parsed back into the answer; requires_letter is
            // stored as an integer flag.
            companies.push_back(json::object{
                {"id", c.integer(0)},
                {"name", c.text(1)},
                {"discount_percent", money(c.real(2))},
                {"cover_percent", money(c.real(3))},
                {"grades", json::parse(c.text(4))},
                {"requires_letter", c.integer(5) != 0},
                {"terms", c.text(6)},
            });
        }
        return json::object{{"tests", tests}, {"panels", panels}, {"companies", companies}};
    });
    call.send(200, answer);
}

// Whole years from a Y-M-D birth date to now in the server's local time, one fewer while this
// year's birthday is still ahead: born on day 15 of month 6, on day 14 of month 6 the count is the
// year difference minus one. Returns -1 when the text does not parse.
int yearsSince(const std::string& birthDate, std::int64_t now) {
    int y = 0, m = 0, d = 0;
    if (std::sscanf(birthDate.c_str(), "%d-%d-%d", &y, &m, &d) != 3) {
        return -1;
    }
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&t, &local);
    int years = local.tm_year + 1900 - y;
    if (local.tm_mon + 1 < m || (local.tm_mon + 1 == m && local.tm_mday < d)) {
        --years;
    }
    return years;
}

json::object patientJson(Stmt& q, std::int64_t now) {
    json::object o{{"id", q.integer(0)}, {"name", q.text(1)}, {"phone", q.text(2)}};
    // A null birth date and an unparsable one both reach the answer as a null age.
    const int age = q.isNull(3) ? -1 : yearsSince(q.text(3), now);
    o["age"] = age >= 0 ? json::value(age) : json::value(nullptr);
    o["has_app"] = q.integer(4) != 0;
    return o;
}

void lookup(Call& call) {
    const std::int64_t provider = call.pathId();
    const std::string text = call.req.get_param_value("q");
    auto& db = call.app.db;
    const std::int64_t now = call.app.clock.now();
    json::array data = db.read([&] {
        requireMember(call, provider, true);
        json::array out;
        // Text under three characters answers an empty list, not an error.
        if (text.size() < 3) {
            return out;
        }
        // instr, not LIKE: the typed text is matched as it is, wildcards included.
        auto q = db.query(
            "SELECT p.id, p.name, p.phone, p.birth_date, "
            "EXISTS (SELECT 1 FROM users u WHERE u.phone = p.phone AND p.phone <> '') "
            "FROM patients p WHERE instr(p.phone, ?) > 0 OR instr(p.name, ?) > 0 "
            "ORDER BY p.id DESC LIMIT 10",
            text, text);
        while (q.step()) {
            out.push_back(patientJson(q, now));
        }
        return out;
    });
    call.send(200, json::object{{"data", data}});
}

// Absent or null gives nothing; a non-number or a non-finite value is a 422 naming the key.
std::optional<double> number(const json::object& body, std::string_view key) {
    auto it = body.find(key);
    if (it == body.end() || it->value().is_null()) {
        return std::nullopt;
    }
    if (!it->value().is_number()) {
        throw HttpError{422, "قيمة غير صحيحة.",
                        json::object{{key, json::array{"يجب أن يكون رقمًا."}}}};
    }
    const double v = it->value().to_number<double>();
    if (!std::isfinite(v)) {
        throw HttpError{422, "قيمة غير صحيحة.",
                        json::object{{key, json::array{"يجب أن يكون رقمًا."}}}};
    }
    return v;
}

// Absent or non-string values read as empty, with no error, so callers treat empty as missing.
std::string text(const json::object& body, std::string_view key) {
    auto it = body.find(key);
    if (it == body.end() || !it->value().is_string()) {
        return {};
    }
    return std::string(it->value().as_string());
}

// Absent or null gives an empty list; each element must be an integer, so 1.0 or "1" is refused
// with a 422.
std::vector<std::int64_t> ids(const json::object& body, std::string_view key) {
    std::vector<std::int64_t> out;
    auto it = body.find(key);
    if (it == body.end() || it->value().is_null()) {
        return out;
    }
    if (!it->value().is_array()) {
        throw HttpError{422, "قائمة غير صحيحة.",
                        json::object{{key, json::array{"يجب أن تكون قائمة أرقام."}}}};
    }
    for (const json::value& v : it->value().as_array()) {
        if (!v.is_int64() && !v.is_uint64()) {
            throw HttpError{422, "قائمة غير صحيحة.",
                            json::object{{key, json::array{"يجب أن تكون قائمة أرقام."}}}};
        }
        out.push_back(v.to_number<std::int64_t>());
    }
    return out;
}

// Called only with an order id just inserted or found, so the single step lands on its row.
json::object savedJson(Db& db, std::int64_t orderId) {
    auto q = db.query("SELECT id, code, total, paid_amount FROM orders WHERE id = ?", orderId);
    q.step();
    return json::object{{"id", q.integer(0)},
                        {"code", q.text(1)},
                        {"total", money(q.real(2))},
                        {"paid_amount", money(q.real(3))}};
}

// Registers the visit, or answers the visit already registered under the same client_ref.
void saveVisit(Call& call) {
    const std::int64_t provider = call.pathId();
    const json::object& body = call.jsonObject();
    const std::string clientRef = text(body, "client_ref");
    // client_ref, 1 to 100 characters, makes the request repeatable: a retry with the same value
    // finds the first visit.
    if (clientRef.empty() || clientRef.size() > 100) {
        throw HttpError{422, "مرجع الطلب مطلوب.",
                        json::object{{"client_ref", json::array{"مطلوب."}}}};
    }
    auto& db = call.app.db;
    const std::int64_t now = call.app.clock.now();
    auto [status, answer] = db.write([&]() -> std::pair<int, json::object> {
        requireMember(call, provider, true);
        // Checked before any validation, so a retry returns the earlier order even if its body
        // differs.
        auto existing = db.query("SELECT id FROM orders WHERE provider_id = ? AND client_ref = ?",
                                 provider, clientRef);
        if (existing.step()) {
            return {200, savedJson(db, existing.integer(0))};
        }
        FieldErrors errors;
        // The patient: an existing one, or a new one from name and phone.
        std::optional<std::int64_t> patientId;
        std::string phone;
        // The number is cast to int64, so a fractional id such as 3.7 looks up 3.
        if (auto id = number(body, "patient_id")) {
            auto q = db.query("SELECT id, phone FROM patients WHERE id = ?",
                              static_cast<std::int64_t>(*id));
            if (!q.step()) {
                errors.add("patient_id", "المريض غير موجود.");
            } else {
                patientId = q.integer(0);
                phone = q.text(1);
            }
        } else {
            const std::string name = text(body, "name");
            phone = text(body, "phone");
            if (name.size() < 2) {
                errors.add("name", "اكتب اسم المريض.");
            }
            // A phone may hold only digits and "+", with no spaces or dashes.
            if (phone.empty() || phone.find_first_not_of("+0123456789") != std::string::npos) {
                errors.add("phone", "اكتب رقم موبايل صحيح.");
            }
        }
        const auto testIds = ids(body, "test_ids");
        const auto panelIds = ids(body, "panel_ids");
        if (testIds.empty() && panelIds.empty()) {
            errors.add("test_ids", "اختر فحص أشعة واحدًا على الأقل.");
        }
        const std::string method = text(body, "method");
        if (!listed(kMethods, method)) {
            errors.add("method", "طريقة الدفع غير معروفة.");
        }
        // Prices come from the catalogue, never from the client.
        struct Line {
            std::string name;
            double price;
        };
        std::vector<Line> lines;
        // Adds a priced line or a field error; an item without a price blocks the whole save.
        auto price = [&](std::int64_t id, std::string_view kind, std::string_view field) {
            auto q = db.query(
                "SELECT name, price FROM desk_items WHERE id = ? AND provider_id = ? AND kind = ?",
                id, provider, kind);
            if (!q.step()) {
                errors.add(field, "عنصر غير موجود في الكتالوج.");
            } else if (q.isNull(1)) {
                errors.add(field, "بعض الأشعة بدون سعر، حدّده في الكتالوج.");
            } else {
                lines.push_back({q.text(0), q.real(1)});
            }
        };
        // Panels go first, then tests, and the item positions follow that order.
        for (auto id : panelIds) {
            price(id, "panel", "panel_ids");
        }
        for (auto id : testIds) {
            price(id, "test", "test_ids");
        }
        double discountPercent = 0, coverPercent = 0;
        std::optional<std::int64_t> companyId;
        if (auto id = number(body, "company_id")) {
            auto q = db.query(
                "SELECT id, discount_percent, cover_percent FROM desk_companies "
                "WHERE id = ? AND provider_id = ?",
                static_cast<std::int64_t>(*id), provider);
            if (!q.step()) {
                errors.add("company_id", "الشركة غير متعاقدة مع المركز.");
            } else {
                companyId = q.integer(0);
                discountPercent = q.real(1);
                coverPercent = q.real(2);
            }
        }
        // Paid is checked only for being non-negative; it is not compared with the total.
        const double paid = number(body, "paid").value_or(0);
        if (paid < 0) {
            errors.add("paid", "المدفوع لا يكون سالبًا.");
        }
        // With a company the client's manual discount is ignored; its percentages apply instead.
        const double manualDiscount = companyId ? 0 : number(body, "discount").value_or(0);
        if (manualDiscount < 0) {
            errors.add("discount", "الخصم لا يكون سالبًا.");
        }
        // All field errors are answered together, before anything is written.
        errors.throwIfAny();

        double list = 0;
        for (const Line& l : lines) {
            list += l.price;
        }
        double discount = 0, companyShare = 0, total = 0;
        if (companyId) {
            // E.g. list 1000, discount 10%, cover 50%: after discount 900, discount 100, company
            // share 450, total 450.
            const double afterDiscount = list * (1 - discountPercent / 100);
            discount = list - afterDiscount;
            companyShare = afterDiscount * coverPercent / 100;
            total = afterDiscount - companyShare;
        } else {
            // A manual discount is capped at the list: list 300 with discount 500 gives discount
            // 300 and total 0.
            discount = std::min(manualDiscount, list);
            total = list - discount;
        }
        if (!patientId) {
            std::optional<std::string> birth;
            // An age from 0 up to under 150 becomes a birth date of January 1 of (this year minus
            // the age, truncated); a unit other than years keeps this year.
            if (auto age = number(body, "age"); age && *age >= 0 && *age < 150) {
                const std::time_t t = static_cast<std::time_t>(now);
                std::tm local{};
                localtime_r(&t, &local);
                const bool years =
                    text(body, "age_unit").empty() || text(body, "age_unit") == "years";
                std::ostringstream s;
                s << (local.tm_year + 1900 - (years ? static_cast<int>(*age) : 0)) << "-01-01";
                birth = s.str();
            }
            const std::string gender = text(body, "gender");
            // A new patient is written only after validation, inside the same write as the order.
            db.run(
                "INSERT INTO patients (name, phone, gender, birth_date, created_at) "
                "VALUES (?,?,?,?,?)",
                text(body, "name"), phone,
                gender == "male" || gender == "female" ? std::optional(gender) : std::nullopt,
                birth, now);
            patientId = db.lastInsertId();
        }
        const std::string referred = text(body, "referred_by");
        // The order is inserted with a placeholder code that is replaced below once the id is
        // known; amounts are rounded to cents, while paid is stored as sent.
        db.run(
            "INSERT INTO orders (provider_id, code, type, source, status, fulfilment, patient_id, "
            "contact_phone, referred_by, client_ref, discount, company_share, total, paid_amount, "
            "created_at, accepted_at, updated_at, updated_by) "
            "VALUES (?, 'pending-code', 'radiology', 'desk', 'accepted', 'branch_visit', "
            "?,?,?,?,?,?,"
            "?,?,?,?,?,?)",
            provider, patientId, phone, referred.empty() ? std::nullopt : std::optional(referred),
            clientRef, std::round(discount * 100) / 100, std::round(companyShare * 100) / 100,
            std::round(total * 100) / 100, paid, now, now, now, call.userId());
        const std::int64_t orderId = db.lastInsertId();
        db.run("UPDATE orders SET code = ? WHERE id = ?", orderCode(orderId), orderId);
        // Positions run from 1 in the order the lines were priced.
        int position = 0;
        for (const Line& l : lines) {
            db.run(
                "INSERT INTO order_items (order_id, position, name, quantity, unit_price) "
                "VALUES (?,?,?,1,?)",
                orderId, ++position, l.name, l.price);
        }
        json::object extras;
        // These optional fields are copied as they were sent, of any JSON type, into the visit's
        // extras.
        for (const char* key : {"age_unit", "national_id", "email", "address", "sales_rep",
                                "employer", "discount_card", "result_delivery", "heard_from",
                                "company_grade", "referral_letter", "ready_at"}) {
            if (auto it = body.find(key); it != body.end()) {
                extras[key] = it->value();
            }
        }
        // An empty member_no is stored as null.
        db.run(
            "INSERT INTO desk_visits (order_id, company_id, member_no, extras) VALUES (?,?,?,?)",
            orderId, companyId,
            text(body, "member_no").empty() ? std::nullopt : std::optional(text(body, "member_no")),
            json::serialize(extras));
        // A payment row is written only for a positive amount; the order's paid_amount records the
        // amount either way.
        if (paid > 0) {
            db.run(
                "INSERT INTO desk_payments (order_id, amount, method, created_by, created_at) "
                "VALUES (?,?,?,?,?)",
                orderId, paid, method, call.userId(), now);
        }
        return {201, savedJson(db, orderId)};
    });
    call.send(status, json::object{{"data", answer}});
}

void receiptLink(Call& call) {
    const std::int64_t provider = call.pathId(1);
    const std::int64_t orderId = call.pathId(2);
    auto& db = call.app.db;
    // Only the digest of this secret is stored; the plain secret exists only in the returned URL.
    const std::string secret = crypto::randomSecret();
    const std::int64_t expires = call.app.clock.now() + call.app.config.attachmentLinkTtlSeconds;
    db.write([&] {
        requireMember(call, provider, false);
        if (!db.query("SELECT 1 FROM orders WHERE id = ? AND provider_id = ?", orderId, provider)
                 .step()) {
            throw HttpError{404, "الطلب غير موجود.", {}};
        }
        // Expired links are deleted each time a new one is made.
        db.run("DELETE FROM receipt_links WHERE expires_at <= ?", call.app.clock.now());
        db.run("INSERT INTO receipt_links (token_digest, order_id, expires_at) VALUES (?,?,?)",
               crypto::digest(secret), orderId, expires);
    });
    call.send(200, json::object{{"url", call.app.publicBase + "/api/receipts/" + secret},
                                {"expires_at", expires}});
}

// Escapes the five characters that are special in HTML text and attributes; all other bytes, UTF-8
// included, pass through.
std::string escapeHtml(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Always two decimals, e.g. 450 becomes "450.00".
std::string amount(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

void receipt(Call& call) {
    // The route's pattern admits only 64 lower-case hex characters here.
    const std::string secret = call.req.matches[1];
    auto& db = call.app.db;
    const std::int64_t now = call.app.clock.now();
    std::string html = db.read([&] {
        // An unknown or expired secret gives the same 404; the left joins let a missing patient,
        // visit or company leave its columns null.
        auto q = db.query(
            "SELECT o.id, o.code, o.total, o.paid_amount, o.discount, o.company_share, "
            "o.created_at, o.referred_by, p.name, p.phone, pr.name_ar, c.name, v.member_no "
            "FROM receipt_links l JOIN orders o ON o.id = l.order_id "
            "JOIN providers pr ON pr.id = o.provider_id "
            "LEFT JOIN patients p ON p.id = o.patient_id "
            "LEFT JOIN desk_visits v ON v.order_id = o.id "
            "LEFT JOIN desk_companies c ON c.id = v.company_id "
            "WHERE l.token_digest = ? AND l.expires_at > ?",
            crypto::digest(secret), now);
        if (!q.step()) {
            throw HttpError{404, "الرابط غير صالح أو انتهت صلاحيته.", {}};
        }
        std::ostringstream h;
        const std::time_t created = static_cast<std::time_t>(q.integer(6));
        std::tm local{};
        localtime_r(&created, &local);
        char when[32];
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
        h << "<!doctype html><html lang=\"ar\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
          << "<title>إيصال " << escapeHtml(q.text(1)) << "</title><style>"
          << "body{font-family:'IBM Plex Sans Arabic',Tahoma,sans-serif;max-width:560px;"
          << "margin:24px auto;color:#12355B}h1{font-size:20px;margin:0}"
          << "table{width:100%;border-collapse:collapse;margin:16px 0}"
          << "td,th{border-bottom:1px solid #dde;padding:6px;text-align:right}"
          << ".sum td{font-weight:600}@media print{button{display:none}}</style></head><body>"
          << "<h1>" << escapeHtml(q.text(10)) << "</h1><p>إيصال رقم " << escapeHtml(q.text(1))
          << " · " << when << "</p><p>المريض: " << escapeHtml(q.text(8)) << " · "
          << escapeHtml(q.text(9)) << "</p>";
        // Referral and company lines appear only when the visit has them; the member number only
        // under a company.
        if (!q.isNull(7)) {
            h << "<p>محوّل من: " << escapeHtml(q.text(7)) << "</p>";
        }
        if (!q.isNull(11)) {
            h << "<p>على حساب: " << escapeHtml(q.text(11));
            if (!q.isNull(12)) {
                h << " · رقم العضوية " << escapeHtml(q.text(12));
            }
            h << "</p>";
        }
        h << "<table><tr><th>الفحص</th><th>السعر</th></tr>";
        auto items = db.query(
            "SELECT name, unit_price FROM order_items WHERE order_id = ? ORDER BY position",
            q.integer(0));
        while (items.step()) {
            // A null unit price is printed as a dash.
            h << "<tr><td>" << escapeHtml(items.text(0)) << "</td><td>"
              << (items.isNull(1) ? std::string("—") : amount(items.real(1))) << "</td></tr>";
        }
        h << "<tr class=\"sum\"><td>الخصم</td><td>" << amount(q.real(4)) << "</td></tr>"
          << "<tr class=\"sum\"><td>على الشركة</td><td>" << amount(q.real(5)) << "</td></tr>"
          << "<tr class=\"sum\"><td>الإجمالي</td><td>" << amount(q.real(2)) << " ج</td></tr>"
          << "<tr class=\"sum\"><td>المدفوع</td><td>" << amount(q.real(3)) << " ج</td></tr>"
          << "</table><button onclick=\"window.print()\">اطبع</button></body></html>";
        return h.str();
    });
    call.res.status = 200;
    // Inline styles and the inline print handler are the only content the page allows; nothing is
    // loaded from elsewhere.
    call.res.set_header(
        "Content-Security-Policy",
        "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'");
    call.res.set_header("X-Content-Type-Options", "nosniff");
    call.res.set_header("Cache-Control", "private, no-store");
    call.res.set_header("Referrer-Policy", "no-referrer");
    call.res.set_content(html, "text/html; charset=utf-8");
}

}  // namespace

void addDeskRoutes(Api& api) {
    api.get(R"(/provider/(\d+)/lab-desk/catalog)", Access::Signed, catalog);
    api.get(R"(/provider/(\d+)/lab-desk/patients)", Access::Signed, lookup);
    api.post(R"(/provider/(\d+)/lab-desk/orders)", Access::Signed, saveVisit);
    api.post(R"(/provider/(\d+)/orders/(\d+)/receipt-link)", Access::Signed, receiptLink);
    api.get(R"(/receipts/([0-9a-f]{64}))", Access::Public, receipt);
}

}  // namespace zuvo::devserver
