#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace zuvo::devserver {

struct Config {
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string dbPath = "zuvo_devserver.sqlite";
    bool allowRemote = false;
    bool enableFaults = false;
    bool listDemoAccounts = false;
    bool help = false;
    // Demo commands on an existing store (the server may be running on it): each acts and exits.
    bool newOrder = false;
    std::int64_t facilityId = 0;  // for newOrder; 0: the first active radiology centre
    std::int64_t acceptQuoteId = 0;
    std::int64_t lapseQuoteId = 0;
    // Whole request body (room for five 20 MiB result files); larger requests are refused
    // before they are read.
    std::size_t maxBodyBytes = 128u * 1024 * 1024;
    // One uploaded document.
    std::size_t maxFileBytes = 10u * 1024 * 1024;
    std::int64_t resetCodeTtlSeconds = 15 * 60;
    std::int64_t attachmentLinkTtlSeconds = 10 * 60;
};

struct ConfigError {
    std::string message;
};

// Parses the command line (without the program name). The result is an error for an unknown
// option, a malformed number, or a non-loopback host without --allow-remote.
std::variant<Config, ConfigError> parseArgs(int argc, const char* const* argv);

bool isLoopbackHost(const std::string& host);

const char* usageText();

}  // namespace zuvo::devserver
