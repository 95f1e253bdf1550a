#pragma once

#include <httplib.h>

#include <memory>

#include "api.h"

namespace zuvo::devserver {

// The HTTP side: routes, limits, the request log and fault injection, over an open store.
class PlatformServer {
  public:
    PlatformServer(const Config& config, Db& db);

    // Binds the configured address; returns the port (the chosen one for port 0), or -1.
    int bind();
    // Serves until stop(); blocks.
    bool run();
    void stop();

  private:
    void installHooks();

    const Config& config_;
    Clock clock_;
    Faults faults_;
    std::unique_ptr<Services> services_;
    httplib::Server http_;
};

}  // namespace zuvo::devserver
