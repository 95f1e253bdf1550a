#pragma once

#include <QDateTime>
#include <functional>

namespace zuvo {

// The time every countdown and deadline reads. Tests set it; the application never does.
struct Clock {
    static QDateTime now();
    static void setForTest(std::function<QDateTime()> source);  // empty: the real clock again
};

}  // namespace zuvo
