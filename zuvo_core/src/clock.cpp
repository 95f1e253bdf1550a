/*
 * Returns the time from the function installed by setForTest, or the system's current local date
 * and time when none is set.
 */
#include "clock.h"

namespace zuvo {

namespace {
std::function<QDateTime()>& source() {
    static std::function<QDateTime()> s;
    return s;
}
}  // namespace

QDateTime Clock::now() {
    return source() ? source()() : QDateTime::currentDateTime();
}

void Clock::setForTest(std::function<QDateTime()> s) {
    source() = std::move(s);
}

}  // namespace zuvo
