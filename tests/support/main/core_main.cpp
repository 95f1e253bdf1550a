#include <gtest/gtest.h>

#include <QCoreApplication>

// Test programs without widgets share this main: a Qt application object for the event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Requests cut short by the last test finish their coroutines here instead of leaking.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return result;
}
