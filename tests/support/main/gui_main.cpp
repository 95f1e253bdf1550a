#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include "kit/assets.h"
#include "kit/theme.h"

// Widget test programs share this main: a QApplication with the application's assets, fonts and
// light theme, offscreen unless told otherwise.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    zuvo::ui::Assets::setDir(QStringLiteral(ZUVO_SOURCE_ASSETS_DIR));
    zuvo::ui::Assets::loadFonts();
    zuvo::ui::ZuvoTheme::apply(app, zuvo::ui::Brightness::light);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Requests cut short by the last test finish their coroutines here instead of leaking.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return result;
}
