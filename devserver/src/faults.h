#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zuvo::devserver {

// A rule that delays a route and/or answers it with a chosen status.
struct Fault {
    std::string method;  // "*" matches every method
    std::string path;    // full request path, e.g. "/api/auth/login"
    int status = 0;      // 0: no forced status, only the delay
    int delayMs = 0;
    int times = 1;  // how many requests it applies to; 0 means until cleared
    // Applies after the route has run (and committed): the answer is replaced, as when it is
    // lost on the way back.
    bool afterRoute = false;
};

class Faults {
  public:
    void add(Fault fault);
    void clear();
    std::vector<Fault> list() const;
    // The fault for this request, if any, counting one use of it.
    std::optional<Fault> take(const std::string& method, const std::string& path,
                              bool afterRoute = false);

  private:
    mutable std::mutex mutex_;
    std::vector<Fault> faults_;
};

}  // namespace zuvo::devserver
