/*
 * Turns command-line words into a Config or an error message. parseArgs walks the arguments once.
 * A word in the flag table sets its bool. A word in the valued table consumes the next argument
 * and passes it to its setter, which parses and range-checks it. Anything else is an unknown
 * option. After the loop it rejects three combinations: more than one demo command, --facility
 * without --new-order, and a non-loopback host without --allow-remote. isLoopbackHost decides that
 * last check.
 */
#include "config.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

namespace zuvo::devserver {

namespace {

// Accepts only a whole-string decimal number within [min, max], and leaves out unchanged on
// failure. "80x" fails on end, "-1" fails for size_t, and "70000" fails the port maximum.
template <class T>
bool parseNumber(std::string_view text, T& out, T min, T max) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1") {
        return true;
    }
    // A literal IPv4 address only: a name such as "127.example.com" may resolve anywhere.
    in_addr addr{};
    return inet_pton(AF_INET, host.c_str(), &addr) == 1 && (ntohl(addr.s_addr) >> 24) == 127;
}

const char* usageText() {
    return R"(zuvo_devserver: local stand-in for the platform's API, with a demo radiology centre.

Usage: zuvo_devserver [options]

  --port N                 port to listen on (default 8787; 0 picks a free port)
  --db FILE                SQLite file (default zuvo_devserver.sqlite); created and seeded when new
  --host ADDR              address to bind (default 127.0.0.1)
  --allow-remote           allow a --host that is not a loopback address
  --list-demo-accounts     print the demo accounts, one JSON object per line, and exit
  --enable-faults          enable /__dev routes (fault injection, test clock); off by default
  --max-body-bytes N       largest request body accepted (default 134217728)
  --max-file-bytes N       largest uploaded document accepted (default 10485760)
  --reset-code-ttl S       lifetime of a password-reset code in seconds (default 900)
  --help                   show this text and exit

Demo commands: act on the store given with --db (the server may be running on it) and exit.
  --new-order              a patient places a new order (with --facility ID; default the
                           first active radiology centre)
  --accept-quote ORDER     the patient accepts the quote of that order
  --lapse-quote ORDER      the patient lets that quote lapse
)";
}

std::variant<Config, ConfigError> parseArgs(int argc, const char* const* argv) {
    Config config;
    using Setter = std::function<bool(std::string_view)>;
    // Setters capture config by reference and write straight into it. A setter returning false
    // fails the whole parse, and the partly filled config is discarded.
    const std::map<std::string_view, Setter> withValue = {
        {"--port", [&](auto v) { return parseNumber(v, config.port, 0, 65535); }},
        {"--db",
         [&](auto v) {
             config.dbPath = std::string(v);
             return !v.empty();
         }},
        {"--host",
         [&](auto v) {
             config.host = std::string(v);
             return !v.empty();
         }},
        {"--max-body-bytes",
         [&](auto v) {
             // Body limit from 1024 bytes up to 2^32 = 4294967296; the file limit may go as low as
             // 1 byte.
             return parseNumber<std::size_t>(v, config.maxBodyBytes, 1024, std::size_t{1} << 32);
         }},
        {"--max-file-bytes",
         [&](auto v) {
             return parseNumber<std::size_t>(v, config.maxFileBytes, 1, std::size_t{1} << 32);
         }},
        {"--facility",
         [&](auto v) { return parseNumber<std::int64_t>(v, config.facilityId, 1, INT64_MAX); }},
        {"--accept-quote",
         [&](auto v) { return parseNumber<std::int64_t>(v, config.acceptQuoteId, 1, INT64_MAX); }},
        {"--lapse-quote",
         [&](auto v) { return parseNumber<std::int64_t>(v, config.lapseQuoteId, 1, INT64_MAX); }},
        {"--reset-code-ttl",
         [&](auto v) {
             // Between one second and one week (604800 seconds).
             return parseNumber<std::int64_t>(v, config.resetCodeTtlSeconds, 1, 7 * 24 * 3600);
         }},
    };
    const std::map<std::string_view, bool*> flags = {
        {"--allow-remote", &config.allowRemote},
        {"--enable-faults", &config.enableFaults},
        {"--list-demo-accounts", &config.listDemoAccounts},
        {"--new-order", &config.newOrder},
        {"--help", &config.help},
        {"-h", &config.help},
    };

    for (int i = 0; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Flags are matched first and take no value. Repeating any option is allowed; the last
        // value wins.
        if (auto flag = flags.find(arg); flag != flags.end()) {
            *flag->second = true;
            continue;
        }
        auto setter = withValue.find(arg);
        if (setter == withValue.end()) {
            return ConfigError{"unknown option: " + std::string(arg)};
        }
        // The value is simply the next word, even if it starts with "--", so "--db --port" sets
        // dbPath to "--port".
        if (i + 1 >= argc) {
            return ConfigError{"missing value for " + std::string(arg)};
        }
        if (!setter->second(argv[++i])) {
            return ConfigError{"bad value for " + std::string(arg) + ": " + argv[i]};
        }
    }
    // Each demo command counts as 0 or 1. Two or more, such as --new-order with --accept-quote 5,
    // is an error.
    if (int(config.newOrder) + int(config.acceptQuoteId != 0) + int(config.lapseQuoteId != 0) > 1) {
        return ConfigError{"give only one of --new-order, --accept-quote, --lapse-quote"};
    }
    if (config.facilityId != 0 && !config.newOrder) {
        return ConfigError{"--facility goes with --new-order"};
    }
    // This runs last, so a malformed option is reported before a host problem.
    if (!config.allowRemote && !isLoopbackHost(config.host)) {
        return ConfigError{"refusing to listen on " + config.host +
                           " (not a loopback address); pass --allow-remote to insist"};
    }
    return config;
}

}  // namespace zuvo::devserver
