#include <gtest/gtest.h>

#include <QApplication>

// Test programs with widgets share this main: a widget application object (run them offscreen).
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
