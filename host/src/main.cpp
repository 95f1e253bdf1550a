/*
 * Starts the host by setting up the console and COM, collecting the entry arguments and describing
 * the project from the data folder next to the executable. It then creates the hidden window and
 * runs the event loop until closing the window ends it.
 */
#include <QApplication>
#include <QDir>

#include "arguments.h"
#include "host_window.h"
#include "platform.h"
#include "window_metrics.h"
#include "zuvo/runtime/project.h"

int main(int argc, char** argv) {
    zuvo::host::attachConsole();
    zuvo::host::ComApartment com;

    // Taken before QApplication removes the options it knows from argv: the module gets them all.
    const QStringList arguments = zuvo::host::processEntryArguments(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zuvo_radiology"));
    // Exit comes from destroyWindow once setQuitOnClose is set, and that is done only after create
    // succeeds.
    QApplication::setQuitOnLastWindowClosed(false);
    zuvo::host::setApplicationIcon();

    auto project =
        zuvo::runtime::ProjectDescription::inDataFolder(QApplication::applicationDirPath());
    project.entryArguments = arguments;

    zuvo::host::HostWindow window(project);
    if (!window.create(QStringLiteral("زوفو أشعة"), zuvo::host::kWindowOrigin,
                       zuvo::host::kWindowSize)) {
        return 1;
    }
    window.setQuitOnClose(true);
    return QApplication::exec();
}
