/*
 * Starts the development server, or runs one demo command and exits. After parsing arguments it
 * may print usage, or print the demo accounts as JSON lines. A new-order, accept or lapse request
 * works on an existing store and then stops. Otherwise it blocks SIGINT and SIGTERM, opens the
 * store, moves the demo orders' times to the present and binds. It then runs the server on the
 * main thread while a second thread waits for a stop signal and calls stop.
 */
#include <pthread.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <thread>

#include "crypto.h"
#include "order_seed.h"
#include "orders.h"
#include "seed.h"
#include "server.h"
#include "store.h"

using namespace zuvo::devserver;

namespace {

// One object per demo account, printed by main as a single JSON line each.
boost::json::object listingJson(const DemoListing& a) {
    return {
        {"role", a.role}, {"email", a.email}, {"password", a.password}, {"facility", a.facility}};
}

void printBanner(bool seeded, const Config& config) {
    std::cout << "zuvo_devserver: " << config.dbPath << (seeded ? " (new, demo data seeded)" : "")
              << "\n"
              << "Demo accounts (seed passwords; a reset password replaces them in this store):\n";
    for (const auto& a : demoListing()) {
        std::cout << "  " << a.role << "\t" << a.email << "\t" << a.password << "\t" << a.facility
                  << "\n";
    }
    if (config.enableFaults) {
        std::cout << "Fault injection is on: /__dev/faults, /__dev/clock\n";
    }
}

// The patient's side of the demo, on the store of a running or stopped server.
int runDemoCommand(const Config& config) {
    // Checked before opening, so the command fails with a hint instead of working on a path that
    // holds no store.
    if (!std::filesystem::exists(config.dbPath)) {
        std::cerr << "zuvo_devserver: no store at " << config.dbPath
                  << " (start the server once to create it)\n";
        return 1;
    }
    try {
        crypto::init();
        auto db = openStore(config.dbPath);
        const std::int64_t now = std::time(nullptr);
        // newOrder wins over accepting, and accepting over lapsing. main calls this only when one
        // of the three is set, so the last branch means lapseQuoteId is nonzero.
        if (config.newOrder) {
            auto placed = placeDemoOrder(
                *db, config.facilityId ? std::optional(config.facilityId) : std::nullopt, now);
            std::cout << "new order " << placed.id << " (" << placed.code << ") for facility "
                      << placed.providerId << ", to be quoted by " << isoTime(placed.respondBy)
                      << std::endl;
        } else if (config.acceptQuoteId != 0) {
            acceptQuote(*db, config.acceptQuoteId, now);
            std::cout << "order " << config.acceptQuoteId << " accepted" << std::endl;
        } else {
            lapseQuote(*db, config.lapseQuoteId, now);
            std::cout << "order " << config.lapseQuoteId << " expired" << std::endl;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "zuvo_devserver: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // argv + 1 skips the program name.
    auto parsed = parseArgs(argc - 1, argv + 1);
    if (auto* error = std::get_if<ConfigError>(&parsed)) {
        std::cerr << "zuvo_devserver: " << error->message << "\n\n" << usageText();
        // Exit status 2 marks bad arguments, apart from 1 for failures at run time.
        return 2;
    }
    const Config config = std::get<Config>(parsed);
    if (config.help) {
        std::cout << usageText();
        return 0;
    }
    if (config.listDemoAccounts) {
        for (const auto& a : demoListing()) {
            std::cout << boost::json::serialize(listingJson(a)) << "\n";
        }
        return 0;
    }

    if (config.newOrder || config.acceptQuoteId != 0 || config.lapseQuoteId != 0) {
        return runDemoCommand(config);
    }

    // SIGINT and SIGTERM are taken by one thread that stops the server, so shutdown is orderly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Done before any thread exists, since new threads inherit this mask; a thread that left these
    // signals unblocked could receive them instead of sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        crypto::init();
        bool seeded = false;
        auto db = openStore(config.dbPath, &seeded);
        // Run on every start, so the demo orders' relative times follow the current clock rather
        // than the moment the store was seeded.
        refreshDemoOrders(*db, std::time(nullptr));
        PlatformServer server(config, *db);
        const int port = server.bind();
        if (port <= 0) {
            std::cerr << "zuvo_devserver: cannot listen on " << config.host << ":" << config.port
                      << "\n";
            return 1;
        }
        // stopSignals and server are captured by reference; both outlive the thread because it is
        // joined before this block ends.
        std::thread stopper([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            server.stop();
        });
        printBanner(seeded, config);
        // Prints the port that bind returned rather than the configured one.
        std::cout << "listening on http://" << config.host << ":" << port << std::endl;
        const bool ok = server.run();
        // Wakes the stopper when the server ended on its own.
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "zuvo_devserver: " << e.what() << "\n";
        return 1;
    }
}
