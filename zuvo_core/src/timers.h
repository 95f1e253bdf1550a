#pragma once

#include <functional>
#include <memory>

#include "cells/scope.h"

namespace zuvo {

// A one-shot timer that has been started; destroying it cancels it.
class PendingTimer {
  public:
    virtual ~PendingTimer();
};

// Where screens get their one-shot timers (the desk's look-up delay). The application uses the
// event loop's timers; tests give a source they advance by hand.
class TimerSource {
  public:
    virtual ~TimerSource();
    // fire runs once after ms, on the event loop, unless the handle is destroyed first.
    virtual std::unique_ptr<PendingTimer> start(int ms, std::function<void()> fire) = 0;
};

// Time that moves only when a test says so.
class ManualTimers final : public TimerSource {
  public:
    std::unique_ptr<PendingTimer> start(int ms, std::function<void()> fire) override;
    // Moves time forward, firing every timer that falls due, in order.
    void advance(int ms);
    int pending() const;

  private:
    struct Entry {
        long long due;
        std::function<void()> fire;
        std::shared_ptr<bool> alive;
    };
    long long now_ = 0;
    std::vector<Entry> entries_;
};

// The event loop's timers unless overridden.
extern const cells::Cell<std::shared_ptr<TimerSource>> timerSourceProvider;

}  // namespace zuvo
