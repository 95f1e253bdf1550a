/*
 * Tests the Order record and its quote helpers: parsing with defaults, address and raw getters,
 * quote totals and validation, de-doubling of sent names, and per-facility wording with status
 * colours. Clock::setForTest fixes the time parsing uses when created_at is missing.
 */
#include <gtest/gtest.h>

#include "clock.h"
#include "models/orders.h"

using namespace zuvo;

namespace {

json::Object obj(const char* text) {
    return json::parse(QByteArray(text))->as_object();
}

Order order(const char* text) {
    return Order::fromJson(obj(text));
}

TEST(OrderRecordTest, ReadsLenientlyWithDefaults) {
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 0), Qt::LocalTime);
    Clock::setForTest([now] { return now; });
    const Order o = order(R"({"id":7,"type":"radiology","items":[{"id":1,"name":"أشعة صدر",
        "quantity":2.0,"unit_price":"150"},{"id":2,"quantity":"3","available":false}],
        "paid_amount":"100.5","total":null,"results":[{"id":3,"title":"التقرير","files":[{"id":9}]}],
        "attachments":[{"id":4,"kind":"insurance"},{"id":5}],"provider":{"id":2,"name":"مركز"}})");
    // Restored right after parsing, before any ASSERT can end the test early with the fixed clock
    // still in place.
    Clock::setForTest(nullptr);
    // Missing fields take defaults. A quantity of 2.0 is not an integer and falls back to 1,
    // prices may be strings, result files and attachments default to the kinds result and file,
    // only the insurance attachment counts as a card, and a radiology order counts as isLab.
    EXPECT_EQ(o.status, "pending");
    EXPECT_EQ(o.fulfilment, "delivery");
    EXPECT_EQ(o.source, "app");
    EXPECT_EQ(o.substitutes, "ask");
    EXPECT_EQ(o.createdAt, now) << "no created_at: the current time";
    EXPECT_EQ(o.items[0].quantity, 1) << "a real quantity is not an integer";
    EXPECT_EQ(o.items[0].unitPrice, 150.0);
    EXPECT_EQ(o.items[1].quantity, 3);
    EXPECT_FALSE(o.items[1].available);
    EXPECT_EQ(o.paidAmount, 100.5);
    EXPECT_EQ(o.total, std::nullopt);
    ASSERT_EQ(o.results.size(), 1u);
    EXPECT_EQ(o.results[0].files[0].kind, "result") << "result files default to kind result";
    EXPECT_EQ(o.insuranceCards().size(), 1u);
    EXPECT_EQ(o.attachments[1].kind, "file");
    EXPECT_TRUE(o.isLab());
    EXPECT_TRUE(o.hasDeliveryFee());
    EXPECT_FALSE(o.isFinal());

    // Each breaks a typed field: a string id, a numeric code, items as an object, a real item id,
    // a result with no id.
    for (const char* bad :
         {R"({"id":"7"})", R"({"id":7,"code":12})", R"({"id":7,"items":{}})",
          R"({"id":7,"items":[{"id":1.0}]})", R"({"id":7,"results":[{"title":"x"}]})"}) {
        EXPECT_THROW(order(bad), RecordError) << bad;
    }
}

TEST(OrderRecordTest, AddressAndRawGetters) {
    const Order o = order(R"({"id":1,"address":{"street":"","building":4,"floor":null,
        "city":"القاهرة","landmark":"أمام البنك"},"handed_to":"الأم","ready_at":"2026-12-15T08:00:00Z"})");
    // Empty and null parts are dropped and the building number gets its label, joined with an
    // Arabic comma; the landmark is not included. An empty landmark and a non-object contract give
    // nullopt.
    EXPECT_EQ(o.fullAddress(), "عمارة 4، القاهرة");
    EXPECT_EQ(o.landmark(), QString("أمام البنك"));
    EXPECT_EQ(o.handedTo(), QString("الأم"));
    EXPECT_TRUE(o.readyAt().has_value());
    EXPECT_EQ(order(R"({"id":1})").fullAddress(), "");
    EXPECT_EQ(order(R"({"id":1,"address":{"landmark":""}})").landmark(), std::nullopt);
    EXPECT_EQ(order(R"({"id":1,"contract":{"status":"accepted"}})").contractStatus(),
              QString("accepted"));
    EXPECT_EQ(order(R"({"id":1,"contract":"x"})").contractStatus(), std::nullopt);
}

TEST(QuoteTest, TotalsAndProblems) {
    auto line = [](QString name, std::optional<double> price, bool available = true,
                   qint64 qty = 1) {
        QuoteLine l;
        l.name = name;
        l.unitPrice = price;
        l.available = available;
        l.quantity = qty;
        return l;
    };
    // Unavailable lines add nothing and an unpriced line counts 0, so the totals are the fee 25,
    // 120 × 2 = 240, and 0 + 50 + 10 = 60.
    EXPECT_EQ(quoteTotal({line("أ", 100, false), line("ب", std::nullopt, false)}, 25), 25);
    EXPECT_EQ(quoteTotal({line("أ", 120, true, 2)}, 0), 240);
    EXPECT_EQ(quoteTotal({line("أ", std::nullopt), line("ب", 50)}, 10), 60);

    struct Case {
        std::vector<QuoteLine> lines;
        std::optional<QString> problem;
    };
    // Checks run in order: no lines, a blank name, no available line, then an available line with
    // a missing or negative price, named after trimming. A price of 0 passes, and an unpriced
    // unavailable line is ignored.
    const Case cases[] = {
        {{}, QString("أضف صنفًا واحدًا على الأقل.")},
        {{line("  ", 10)}, QString("يجب أن يكون لكل صنف اسم.")},
        {{line("أشعة صدر", 10, false)},
         QString("يجب أن يكون هناك صنف متاح على الأقل، أو ارفض الطلب.")},
        {{line(" رنين مخ ", std::nullopt)}, QString("اكتب سعر رنين مخ.")},
        {{line("مقطعية", -1)}, QString("اكتب سعر مقطعية.")},
        {{line("مقطعية", 0)}, std::nullopt},
        {{line("أ", std::nullopt, false), line("ب", 80)}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoteProblem(c.lines), c.problem);
    }
}

TEST(QuoteTest, SentLinesUndoADoubledName) {
    OrderItem item;
    item.name = "أشعة صدر";
    item.quantity = 2;
    QuoteLine l = QuoteLine::fromItem(item);
    // A name typed twice, joined directly or by one space, is sent once after trimming; two spaces
    // between, or a different second half, stay as typed.
    const std::pair<QString, QString> names[] = {
        {"أشعة صدرأشعة صدر", "أشعة صدر"},       {"أشعة صدر أشعة صدر", "أشعة صدر"},
        {"  أشعة صدر  ", "أشعة صدر"},           {"أشعة صدر  أشعة صدر", "أشعة صدر  أشعة صدر"},
        {"أشعة صدر جانبية", "أشعة صدر جانبية"},
    };
    for (const auto& [typed, sent] : names) {
        l.name = typed;
        EXPECT_EQ(l._cleanName(), sent);
    }
    QuoteLine fresh;
    fresh.name = "  سونار  ";
    const json::Object j = fresh.toJson();
    // toJson trims the name and fills quantity 1, price 0, available true and is_substitute false.
    EXPECT_EQ(
        json::serialize(j),
        QByteArray(
            R"({"name":"سونار","quantity":1,"unit_price":0E0,"available":true,"is_substitute":false})"));
}

TEST(OrderWordingTest, SummaryNextStepAndColours) {
    const OrderWording radiology = OrderWording::of(FacilityType::radiology);
    // A clinic gets pharmacy wording.
    const OrderWording pharmacy = OrderWording::of(FacilityType::clinic);
    EXPECT_EQ(pharmacy.type(), FacilityType::pharmacy);
    EXPECT_EQ(radiology.feeLabel(), "رسوم الأشعة في المنزل");

    // Up to three item names are listed, with × 3 for the item asking for three, then an ellipsis;
    // without items the trimmed notes are used, and blank notes give the facility's placeholder.
    EXPECT_EQ(radiology.summary(order(R"({"id":1,"items":[{"id":1,"name":"أ"},{"id":2,"name":"ب",
        "quantity":3},{"id":3,"name":"ج"},{"id":4,"name":"د"}]})")),
              "أ، ب × 3، ج…");
    EXPECT_EQ(radiology.summary(order(R"({"id":1,"notes":"  صدر  "})")), "صدر");
    EXPECT_EQ(radiology.summary(order(R"({"id":1})")), "طلب طبيب مصوَّر (افتح الطلب لقراءته)");
    EXPECT_EQ(pharmacy.summary(order(R"({"id":1,"notes":" "})")),
              "وصفة مصوَّرة (افتح الطلب لقراءتها)");

    struct Step {
        const char* status;
        const char* fulfilment;
        std::optional<QString> label;
    };
    // The next step depends on status and fulfilment; pending and completed orders have none.
    const Step steps[] = {
        {"accepted", "home_visit", QString("في الطريق")},
        {"accepted", "branch_visit", QString("وصل المريض")},
        {"preparing", "branch_visit", QString("أُجريت الأشعة")},
        {"dispatched", "home_visit", QString("سُلِّم التقرير")},
        {"pending", "branch_visit", std::nullopt},
        {"completed", "branch_visit", std::nullopt},
    };
    for (const auto& s : steps) {
        Order o = order(R"({"id":1})");
        o.status = s.status;
        o.fulfilment = s.fulfilment;
        EXPECT_EQ(radiology.nextLabel(o), s.label) << s.status;
    }
    EXPECT_EQ(radiology.completionQuestion(order(R"({"id":1})")), "هل سُلِّم التقرير للمريض؟");

    const std::pair<const char*, const char*> colours[] = {
        {"pending", "#F2A900"},   {"quoted", "#FF7A59"},    {"preparing", "#0E9F8E"},
        {"completed", "#1FA35B"}, {"cancelled", "#D93F3F"}, {"weird", "#D93F3F"}};
    for (const auto& [status, colour] : colours) {
        EXPECT_EQ(orderStatusColor(status), colour);
    }
}

}  // namespace
