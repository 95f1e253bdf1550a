/*
 * Windows versions of the console, icon and COM helpers. The console is the parent's, or a new one
 * opened under a debugger, with the C and C++ streams rebound to it. The icon comes from the
 * executable's resources.
 */
#include <objbase.h>
#include <windows.h>

#include <io.h>
#include <cstdio>
#include <iostream>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "../src/platform.h"

namespace zuvo::host {

void attachConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE* unused = nullptr;
        freopen_s(&unused, "CONOUT$", "w", stdout);
        freopen_s(&unused, "CONOUT$", "w", stderr);
        std::ios::sync_with_stdio();
        return;
    }
    // Without a parent console, a new one is opened only while a debugger is attached.
    if (!IsDebuggerPresent() || !AllocConsole()) {
        return;
    }
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) == 0) {
        if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
            // If stderr cannot be reopened, descriptor 2 is pointed at the reopened stdout so
            // error output still reaches the console.
            _dup2(_fileno(stdout), 2);
        }
    }
    std::ios::sync_with_stdio();
    // Streams that were opened before the console existed start over on the new handles.
    std::cout.clear();
    std::cerr.clear();
}

void setApplicationIcon() {
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101),
                                               IMAGE_ICON, 256, 256, LR_DEFAULTCOLOR));
    if (!icon) {
        return;
    }
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(QImage::fromHICON(icon))));
    // The QImage already holds the pixels, so the handle is freed here.
    DestroyIcon(icon);
}

ComApartment::ComApartment() {
    // S_FALSE also counts as success, so a thread that was already initialised still gets its
    // matching CoUninitialize.
    initialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment() {
    if (initialised_) {
        CoUninitialize();
    }
}

}  // namespace zuvo::host
