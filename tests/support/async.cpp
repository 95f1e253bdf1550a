/*
 * Pumps the Qt event loop for at least ms milliseconds and flushes deferred deletions on each
 * pass; the loop runs once even for 0.
 */
#include "support/async.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace zuvo::test {

void processEvents(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (t.elapsed() < ms);
}

}  // namespace zuvo::test
