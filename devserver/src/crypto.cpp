/*
 * Wraps libsodium for the server's secrets: password hashing and checking, random tokens and
 * six-digit codes, digests, keyed MACs and a constant-time comparison. Byte results are returned
 * as lower-case hex. init must succeed before any other call.
 */
#include "crypto.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace zuvo::devserver::crypto {

namespace {

// sodium_bin2hex writes a terminating NUL, so one extra byte is reserved and then popped. 32 bytes
// give 64 characters.
std::string toHex(const unsigned char* bytes, std::size_t size) {
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

}  // namespace

void init() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

std::string hashPassword(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    // crypto_pwhash_str writes a NUL-terminated string; the conversion to std::string stops at
    // that NUL.
    return out;
}

bool verifyPassword(std::string_view password, const std::string& stored) {
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

std::string randomSecret() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return toHex(bytes, sizeof bytes);
}

// randombytes_uniform(1000000) gives 0..999999 without modulo bias. Zeros pad it on the left, so
// 4271 becomes "004271".
std::string randomCode() {
    std::string code = std::to_string(randombytes_uniform(1000000));
    return std::string(6 - code.size(), '0') + code;
}

std::string digest(std::string_view secret) {
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
    return toHex(out, sizeof out);
}

// The hex key must decode to exactly crypto_auth_KEYBYTES bytes, or this throws. The decoded key
// is wiped from the stack once the MAC is made.
std::string sign(std::string_view hexKey, std::string_view message) {
    unsigned char key[crypto_auth_KEYBYTES];
    std::size_t keyLength = 0;
    if (sodium_hex2bin(key, sizeof key, hexKey.data(), hexKey.size(), nullptr, &keyLength,
                       nullptr) != 0 ||
        keyLength != sizeof key) {
        throw std::runtime_error("bad signing key");
    }
    unsigned char mac[crypto_auth_BYTES];
    crypto_auth(mac, reinterpret_cast<const unsigned char*>(message.data()), message.size(), key);
    sodium_memzero(key, sizeof key);
    return toHex(mac, sizeof mac);
}

// Lengths are compared plainly; only the contents are compared in constant time.
bool equalConstantTime(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace zuvo::devserver::crypto
