/*
 * Tests order wording and provider order writes: helpers such as closedNote and quoteRowText turn
 * an Order or its items into text, quoteBreakdown splits a quote into discount, cover and patient
 * share, and ProviderOrderRepository sends requests that a ScriptedServer records. The write test
 * pins each path and exact body, so field order, number format and omitted fields are fixed here.
 */
#include <gtest/gtest.h>

#include "models/order_texts.h"
#include "repositories.h"
#include "support/async.h"
#include "support/scripted_server.h"

using namespace zuvo;
using zuvo::test::run;
using zuvo::test::ScriptedServer;

namespace {

Order order(const char* text) {
    return Order::fromJson(json::parse(QByteArray(text))->as_object());
}

TEST(OrderTextsTest, ClosedNotes) {
    // A rejection shows its reason when given; a provider cancellation appends the reason after
    // its own sentence, and a status that is not closed gives nullopt.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {R"({"id":1,"status":"rejected","rejection_reason":"الجهاز في الصيانة"})",
         QString("سبب الرفض: الجهاز في الصيانة")},
        {R"({"id":1,"status":"rejected"})", QString("اتّرفض الطلب.")},
        {R"({"id":1,"status":"expired"})",
         QString("انتهى الطلب دون اكتماله (لم يردّ أحد، أو لم يوافق المريض على العرض في وقته).")},
        {R"({"id":1,"status":"cancelled","cancelled_by":"provider"})",
         QString("ألغت المنشأة الطلب.")},
        {R"({"id":1,"status":"cancelled","cancelled_by":"provider","rejection_reason":"عطل"})",
         QString("ألغت المنشأة الطلب. السبب: عطل")},
        {R"({"id":1,"status":"cancelled","cancelled_by":"system"})",
         QString("أُلغي الطلب تلقائيًا.")},
        {R"({"id":1,"status":"cancelled","cancelled_by":"patient"})",
         QString("المريض ألغى الطلب.")},
        {R"({"id":1,"status":"accepted"})", std::nullopt},
    };
    for (const auto& [json, note] : cases) {
        EXPECT_EQ(closedNote(order(json)), note) << json;
    }
}

TEST(OrderTextsTest, QuoteRowsMoneyFormAndNumbers) {
    OrderItem item;
    item.name = "رنين مخ";
    item.quantity = 2;
    item.isSubstitute = true;
    item.available = false;
    item.removedByPatient = true;
    // Flags follow in the order substitute, unavailable, removed by patient; a default item shows
    // only its name, with no quantity.
    EXPECT_EQ(quoteRowText(item), "رنين مخ × 2 (بديل) (غير متاح) (شاله المريض)");
    item = OrderItem{};
    item.name = "سونار";
    EXPECT_EQ(quoteRowText(item), "سونار");

    // editorMoney drops a zero fraction. parseEditorNumber trims and reads Arabic-Indic digits,
    // but rejects a trailing Arabic decimal separator and words.
    EXPECT_EQ(editorMoney(150), "150");
    EXPECT_EQ(editorMoney(150.5), "150.5");
    EXPECT_EQ(parseEditorNumber(" ١٥٠٫"), std::nullopt);
    EXPECT_EQ(parseEditorNumber(" ١٥٠ "), 150.0);
    EXPECT_EQ(parseEditorNumber("99.5"), 99.5);
    EXPECT_EQ(parseEditorNumber("مئة"), std::nullopt);
}

TEST(OrderTextsTest, ContractDiscountComesBeforeCoverAndTheFeeIsUntouched) {
    QuoteLine a, b;
    a.name = "مقطعية";
    a.unitPrice = 600;
    b.name = "سونار";
    b.unitPrice = 200;
    b.quantity = 2;
    const json::Object contract{{"discount_percent", 10}, {"cover_percent", "50"}};
    // Items total 600 + 2 × 200 = 1000, plus the fee 50 makes 1050. The 10% discount on the items
    // is 100; the 50% cover applies to the remaining 900, giving 450; the patient pays 1050 − 100
    // − 450 = 500. The percent given as text is still read, and with false as last argument
    // nothing is taken off.
    const QuoteBreakdown accepted = quoteBreakdown({a, b}, 50, contract, true);
    EXPECT_EQ(accepted.total, 1050);
    EXPECT_EQ(accepted.discount, 100);
    EXPECT_EQ(accepted.cover, 450);
    EXPECT_EQ(accepted.patient(), 500);
    const QuoteBreakdown undecided = quoteBreakdown({a, b}, 50, contract, false);
    EXPECT_EQ(undecided.patient(), 1050);
    EXPECT_EQ(quoteBreakdown({a}, 0, json::Object{}, true).patient(), 600)
        << "missing percents are 0";
}

TEST(OrderTextsTest, ResultSheetTitleAndSizes) {
    EXPECT_EQ(defaultResultTitle(order(R"({"id":1,"type":"radiology"})")), "تقرير أشعة");
    EXPECT_EQ(defaultResultTitle(order(R"({"id":1,"type":"lab"})")), "نتيجة تحاليل");
    // With items the title lists the first three names; a 200-character name is cut to 150.
    EXPECT_EQ(defaultResultTitle(order(R"({"id":1,"type":"radiology","items":[{"id":1,"name":"أ"},
        {"id":2,"name":"ب"},{"id":3,"name":"ج"},{"id":4,"name":"د"}]})")),
              "تقرير أ، ب، ج");
    const std::string longName(200, 'x');
    const std::string json =
        R"({"id":1,"type":"radiology","items":[{"id":1,"name":")" + longName + R"("}]})";
    EXPECT_EQ(defaultResultTitle(order(json.c_str())).size(), 150);

    // Kilobytes round up in units of 1024, so 1000 bytes shows 1 and 1025 shows 2; megabytes keep
    // one decimal, as 22020096 / 1048576 = 21.0. Extensions match in any case, and heic maps to
    // JPEG.
    EXPECT_EQ(fileSizeText(1000), "1 ك.ب");
    EXPECT_EQ(fileSizeText(1025), "2 ك.ب");
    EXPECT_EQ(fileSizeText(1048576), "1.0 م.ب");
    EXPECT_EQ(fileSizeText(22020096), "21.0 م.ب");
    EXPECT_EQ(mimeForFileName("scan.PDF"), "application/pdf");
    EXPECT_EQ(mimeForFileName("x.Png"), "image/png");
    EXPECT_EQ(mimeForFileName("photo.heic"), "image/jpeg");
}

TEST(OrderWritesTest, BodiesCarryOnlyWhatWasGiven) {
    ScriptedServer server;
    server.respond({200, R"({"data":{"id":9,"status":"quoted"}})"});
    auto client = std::make_shared<ApiClient>(
        std::make_shared<TokenStorage>("k", std::make_shared<MemorySecureStore>()),
        ApiClientOptions{server.url() + "/api"});
    // Bound to provider 5, so every path starts with /api/provider/5/orders.
    ProviderOrderRepository orders(client, 5);
    QuoteLine line;
    line.requestedName = "أشعة صدر";
    line.name = "أشعة صدر أشعة صدر";
    line.unitPrice = 150;
    QuoteLine off;
    off.name = "رنين";
    off.available = false;

    struct Case {
        std::function<QCoro::Task<Order>()> call;
        std::string path;
        std::string body;
    };
    // Optional parts are left out: no contract or fee when nullopt, no note when blank, and no
    // body for a blank reject reason or a non-forced advance. The de-doubled name is sent,
    // requestedName is not, prices use exponent form, and an unpriced line goes out as 0E0.
    const Case cases[] = {
        {[&] {
             return orders.quote(9, {line, off}, std::nullopt, std::nullopt, "  ");
         },
         "/api/provider/5/orders/9/quote",
         R"({"items":[{"name":"أشعة صدر","quantity":1,"unit_price":1.5E2,"available":true,"is_substitute":false},{"name":"رنين","quantity":1,"unit_price":0E0,"available":false,"is_substitute":false}]})"},
        {[&] {
             return orders.quote(9, {line}, json::Object{{"decision", "reject"}, {"note", "منتهي"}},
                                 50.0, " اتصل بنا ");
         },
         "/api/provider/5/orders/9/quote",
         R"({"contract":{"decision":"reject","note":"منتهي"},"items":[{"name":"أشعة صدر","quantity":1,"unit_price":1.5E2,"available":true,"is_substitute":false}],"delivery_fee":5E1,"note":"اتصل بنا"})"},
        {[&] { return orders.reject(9, "  الجهاز معطل  "); }, "/api/provider/5/orders/9/reject",
         R"({"reason":"الجهاز معطل"})"},
        {[&] { return orders.reject(9, "   "); }, "/api/provider/5/orders/9/reject", ""},
        {[&] { return orders.advance(9, true); }, "/api/provider/5/orders/9/advance",
         R"({"force":true})"},
        {[&] { return orders.advance(9, false); }, "/api/provider/5/orders/9/advance", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.call()).id, 9);
        EXPECT_EQ(server.last().path, c.path);
        EXPECT_EQ(server.last().body, c.body);
    }

    // One file with a title goes as a two-part upload to the results path.
    run(orders.uploadResult(9, {{"تقرير.pdf", "%PDF", "application/pdf"}}, "  تقرير الأشعة "));
    const auto r = server.last();
    EXPECT_EQ(r.path, "/api/provider/5/orders/9/results");
    ASSERT_EQ(r.parts.size(), 2u);
}

}  // namespace
