#pragma once

#include <string>
#include <string_view>

#include "api.h"

namespace zuvo::devserver {

std::string trim(std::string_view text);
// Arabic-Indic digits to ASCII; everything else kept.
std::string asciiDigits(std::string_view text);
std::string onlyDigits(std::string_view text);
bool isEmail(std::string_view trimmed);
bool isEgyptianMobile(std::string_view digits);
std::size_t utf8Length(std::string_view text);

// Reads and checks the text fields of one request, collecting every message per field; the
// handler calls done() before it touches the store.
class FormCheck {
  public:
    explicit FormCheck(Call& call) : call_(call) {}

    std::string required(std::string_view key, std::size_t maxChars = 255);
    std::string optional(std::string_view key, std::size_t maxChars = 255);
    std::string email(std::string_view key);
    // Egyptian mobile number, returned as ASCII digits.
    std::string mobile(std::string_view key);
    // Any phone number with at least 8 digits, returned with its digits folded.
    std::string phone(std::string_view key);
    // At least 8 characters, and equal to the confirmation field when one is named.
    std::string password(std::string_view key, std::string_view confirmationKey = {});

    void fail(std::string_view key, std::string_view message) { errors_.add(key, message); }
    bool failed(std::string_view key) const { return errors_.has(key); }
    void done() const { errors_.throwIfAny(); }

  private:
    Call& call_;
    FieldErrors errors_;
};

}  // namespace zuvo::devserver
