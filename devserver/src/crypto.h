#pragma once

#include <string>
#include <string_view>

namespace zuvo::devserver::crypto {

// Must run once before any other function here.
void init();

// argon2id, self-describing string (algorithm, limits and salt included).
std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view password, const std::string& stored);

// A fresh random secret: 32 bytes as 64 hex characters.
std::string randomSecret();
// A fresh six-digit code, uniformly drawn.
std::string randomCode();

// BLAKE2b digest in hex: tokens and codes are stored only in this form.
std::string digest(std::string_view secret);
// HMAC (crypto_auth) of message under a hex key, in hex.
std::string sign(std::string_view hexKey, std::string_view message);

bool equalConstantTime(std::string_view a, std::string_view b);

}  // namespace zuvo::devserver::crypto
