#include <gtest/gtest.h>

#include <QCoreApplication>

// Test programs without widgets share this main: a Qt application object for the event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
