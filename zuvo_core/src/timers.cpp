/*
 * Timer handles that can be cancelled, with two sources behind one interface. QtTimers runs real
 * single-shot QTimers. ManualTimers keeps a virtual clock, and advance() fires due callbacks in
 * order. Each start() returns a handle, and destroying the handle cancels that timer.
 * timerSourceProvider supplies the Qt source unless a scope replaces it.
 */
#include "timers.h"

#include <QTimer>
#include <algorithm>

namespace zuvo {

PendingTimer::~PendingTimer() = default;
TimerSource::~TimerSource() = default;

namespace {

class QtPending final : public PendingTimer {
  public:
    QtPending(int ms, std::function<void()> fire) {
        timer_.setSingleShot(true);
        // The QTimer is a member, so destroying the handle also destroys the timer and the
        // callback never runs.
        QObject::connect(&timer_, &QTimer::timeout, [f = std::move(fire)] { f(); });
        timer_.start(ms);
    }

  private:
    QTimer timer_;
};

class QtTimers final : public TimerSource {
  public:
    std::unique_ptr<PendingTimer> start(int ms, std::function<void()> fire) override {
        return std::make_unique<QtPending>(ms, std::move(fire));
    }
};

class ManualPending final : public PendingTimer {
  public:
    explicit ManualPending(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
    // Dropping the handle marks its entry dead, and advance() or pending() then skip it.
    ~ManualPending() override { *alive_ = false; }

  private:
    std::shared_ptr<bool> alive_;
};

}  // namespace

std::unique_ptr<PendingTimer> ManualTimers::start(int ms, std::function<void()> fire) {
    auto alive = std::make_shared<bool>(true);
    // The due time is absolute virtual time. With now_ at 30, start(50, f) is due at 80.
    entries_.push_back({now_ + ms, std::move(fire), alive});
    return std::make_unique<ManualPending>(alive);
}

void ManualTimers::advance(int ms) {
    const long long target = now_ + ms;
    for (;;) {
        // Cancelled entries are removed on every pass, including ones cancelled by a callback that
        // just ran.
        std::erase_if(entries_, [](const Entry& e) { return !*e.alive; });
        // Among entries due at the same time, min_element returns the first started, so ties fire
        // in start order.
        auto next = std::min_element(entries_.begin(), entries_.end(),
                                     [](const Entry& a, const Entry& b) { return a.due < b.due; });
        if (next == entries_.end() || next->due > target) {
            break;
        }
        // The clock stands at each timer's due time while its callback runs. A timer started there
        // with 0 ms fires in the same advance. From 0, timers at 50 and 100 with advance(120) fire
        // at 50, then 100, and the clock ends at 120.
        now_ = next->due;
        Entry entry = std::move(*next);
        entries_.erase(next);
        *entry.alive = false;
        entry.fire();  // may start new timers
    }
    now_ = target;
}

int ManualTimers::pending() const {
    return int(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return *e.alive; }));
}

const cells::Cell<std::shared_ptr<TimerSource>> timerSourceProvider(
    "timerSourceProvider",
    [](cells::Ref&) -> std::shared_ptr<TimerSource> { return std::make_shared<QtTimers>(); });

}  // namespace zuvo
