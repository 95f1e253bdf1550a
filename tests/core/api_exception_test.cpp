/*
 * Pins down how `ApiException::fromHttpError` picks a user-facing message and per-field errors
 * from a status code and a parsed body. It also checks how `messageFor` turns any caught exception
 * into displayable text.
 */
#include <gtest/gtest.h>

#include "api/api_exception.h"

using namespace zuvo;

namespace {

// The table covers each kind of body. A missing status gives the no-connection message whatever
// the body says, and an empty or non-text "message" gives the generic message.
TEST(ApiExceptionTest, MessageComesFromTheBodyWhenItCan) {
    struct Case {
        const char* name;
        std::optional<int> status;
        const char* body;  // JSON, or nullptr for a plain-text body
        QString message;
        QMap<QString, QString> fields;
    };
    const QString generic = ApiException::kGeneric;
    const Case cases[] = {
        {"no response", std::nullopt, "{\"message\":\"x\"}", ApiException::kNoConnection, {}},
        {"server message", 404, R"({"message":"الطلب غير موجود"})", "الطلب غير موجود", {}},
        {"empty message", 400, R"({"message":""})", generic, {}},
        {"message not text", 400, R"({"message":5})", generic, {}},
        {"all error lists empty",
         422,
         R"({"message":"بيانات ناقصة","errors":{"a":[],"b":[]}})",
         "بيانات ناقصة",
         {}},
        {"odd entries skipped",
         422,
         R"({"message":"m","errors":{"a":"text","b":[],"c":[12,"y"],"d":["z"]}})",
         "12",
         {{"c", "12"}, {"d", "z"}}},
        {"errors not an object", 422, R"({"message":"m","errors":["a"]})", "m", {}},
        {"401 overrides the server",
         401,
         R"({"message":"Unauthenticated."})",
         ApiException::kSessionExpired,
         {}},
        {"array body", 500, "[1,2]", generic, {}},
        {"text body", 502, nullptr, generic, {}},
    };
    for (const auto& c : cases) {
        // A null body stands for a plain-text reply, so it is passed as a JSON string rather than
        // parsed.
        json::Value body = c.body ? *json::parse(QByteArray(c.body))
                                  : json::Value(json::fromQString("Bad Gateway"));
        const ApiException e = ApiException::fromHttpError({c.status, body});
        EXPECT_EQ(e.message(), c.message) << c.name;
        EXPECT_EQ(e.statusCode(), c.status) << c.name;
        EXPECT_EQ(e.fieldErrors(), c.fields) << c.name;
    }
}

// Non-API exceptions never show their own text. They get the generic message, or the fallback
// given as the second argument.
TEST(ApiExceptionTest, MessageForShowsApiMessagesAndAFallbackForTheRest) {
    EXPECT_EQ(messageFor(std::make_exception_ptr(ApiException("رسالة"))), "رسالة");
    EXPECT_EQ(messageFor(std::make_exception_ptr(std::runtime_error("boom"))),
              ApiException::kGeneric);
    EXPECT_EQ(
        messageFor(std::make_exception_ptr(std::runtime_error("boom")), "تعذّر تحميل الأرقام."),
        "تعذّر تحميل الأرقام.");
    // An exception made directly from a message has no status and no field errors.
    const ApiException own("من التطبيق");
    EXPECT_EQ(own.statusCode(), std::nullopt);
    EXPECT_TRUE(own.fieldErrors().isEmpty());
}

}  // namespace
