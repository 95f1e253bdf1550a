/*
 * Turns raw request text into checked field values. Each FormCheck method reads one field from the
 * Call and normalizes it with the free helpers (trimming, digit folding, UTF-8 counting). It
 * records any message in FieldErrors under that field's key and still returns the value. No check
 * throws, so one request gathers messages for every field before done() raises them together.
 */
#include "validate.h"

#include <regex>

namespace zuvo::devserver {

namespace {

constexpr std::string_view kRequired = "هذا الحقل مطلوب";
constexpr std::string_view kTooLong = "النص أطول من المسموح";

bool isBlank(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::string trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// Works byte by byte: a D9 byte followed by A0..A9 becomes one ASCII digit, e.g. D9 A3 gives '3'.
// Any other byte, including a D9 as the last byte, is copied unchanged.
std::string asciiDigits(std::string_view text) {
    // U+0660..U+0669 are D9 A0..D9 A9 in UTF-8.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xD9 && i + 1 < text.size()) {
            auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0xA0 && next <= 0xA9) {
                out.push_back(static_cast<char>('0' + (next - 0xA0)));
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::string onlyDigits(std::string_view text) {
    std::string out;
    for (char c : asciiDigits(text)) {
        if (c >= '0' && c <= '9') {
            out.push_back(c);
        }
    }
    return out;
}

bool isEmail(std::string_view trimmed) {
    static const std::regex pattern(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
    return std::regex_match(trimmed.begin(), trimmed.end(), pattern);
}

bool isEgyptianMobile(std::string_view digits) {
    // Expects digits only. It accepts an optional 20, an optional 0, then 1, then one of 0, 1, 2
    // or 5, then eight more digits, so "01012345678" and "201012345678" both match.
    static const std::regex pattern(R"(^(20)?0?1[0125]\d{8}$)");
    return std::regex_match(digits.begin(), digits.end(), pattern);
}

std::size_t utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        // Counts every byte that is not a continuation byte (10xxxxxx), so a two-byte Arabic
        // letter counts once toward maxChars.
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return n;
}

std::string FormCheck::optional(std::string_view key, std::size_t maxChars) {
    std::string value = trim(call_.text(key));
    if (utf8Length(value) > maxChars) {
        errors_.add(key, kTooLong);
    }
    return value;
}

std::string FormCheck::required(std::string_view key, std::size_t maxChars) {
    std::string value = optional(key, maxChars);
    if (value.empty()) {
        errors_.add(key, kRequired);
    }
    return value;
}

std::string FormCheck::email(std::string_view key) {
    std::string value = trim(call_.text(key));
    if (value.empty()) {
        errors_.add(key, "اكتب البريد الإلكتروني");
    } else if (value.size() > 190 || !isEmail(value)) {
        errors_.add(key, "البريد الإلكتروني غير صحيح");
    }
    return value;
}

std::string FormCheck::mobile(std::string_view key) {
    std::string digits = onlyDigits(call_.text(key));
    if (!isEgyptianMobile(digits)) {
        errors_.add(key, "اكتب رقم موبايل مصري صحيح");
    }
    return digits;
}

std::string FormCheck::phone(std::string_view key) {
    std::string value = trim(asciiDigits(call_.text(key)));
    if (value.empty()) {
        errors_.add(key, kRequired);
    } else if (onlyDigits(value).size() < 8 || value.size() > 30) {
        errors_.add(key, "اكتب رقم هاتف صحيح");
    }
    return value;
}

std::string FormCheck::password(std::string_view key, std::string_view confirmationKey) {
    // Passwords are taken as typed: no trimming.
    std::string value = call_.text(key);
    const std::size_t length = utf8Length(value);
    if (length < 8) {
        errors_.add(key, "كلمة المرور يجب ألا تقل عن 8 أحرف");
    } else if (length > 128) {
        errors_.add(key, "كلمة المرور أطول من المسموح");
    }
    // Compared byte for byte with the untrimmed password and reported under its own key, so a
    // short password and a mismatch can both show.
    if (!confirmationKey.empty() && call_.text(confirmationKey) != value) {
        errors_.add(confirmationKey, "كلمة المرور غير متطابقة");
    }
    return value;
}

}  // namespace zuvo::devserver
