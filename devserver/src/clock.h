#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace zuvo::devserver {

// Wall-clock seconds, shifted by an offset that only the test routes move (expiry tests).
class Clock {
  public:
    std::int64_t now() const {
        auto real = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
        return real + offset_.load();
    }
    void advance(std::int64_t seconds) { offset_ += seconds; }

  private:
    std::atomic<std::int64_t> offset_{0};
};

}  // namespace zuvo::devserver
