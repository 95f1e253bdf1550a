#include "win32_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "title_bar_theme.h"
#include "window_metrics.h"
#include "zuvo/runtime/engine.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zuvo::host {

Win32Window::Win32Window() {
    setAttribute(Qt::WA_QuitOnClose, false);
}

Win32Window::~Win32Window() = default;

bool Win32Window::create(const QString& title, QPoint origin, QSize size) {
    if (created_) {
        destroyWindow();
    }
    created_ = true;
    setWindowTitle(title);

    const int dpi = runtime::monitorDpiNear(origin);
    const PhysicalPlacement placement = scaleToDpi(origin, size, dpi);
    // Qt places widgets in device-independent pixels: take the truncated physical placement back
    // through the screen's pixel ratio, which is exact at 100 %.
    QScreen* screen = QGuiApplication::screenAt(origin);
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    move(QPoint(int(placement.origin.x() / ratio), int(placement.origin.y() / ratio)));
    resize(QSize(int(placement.size.width() / ratio), int(placement.size.height() / ratio)));
    winId();  // the native window exists from here on, still hidden
#ifdef Q_OS_WIN
    // The outer frame exactly where the window system's own arithmetic puts it.
    SetWindowPos(reinterpret_cast<HWND>(winId()), nullptr, placement.origin.x(),
                 placement.origin.y(), placement.size.width(), placement.size.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
#endif
    applyTitleBarTheme(this);
    return onCreate();
}

bool Win32Window::showWindow() {
    const bool wasVisible = isVisible();
    showNormal();
    raise();
    activateWindow();
    return wasVisible;
}

void Win32Window::setChildContent(QWidget* content) {
    child_ = content;
    if (!content) {
        return;
    }
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
    content->setFocus();
}

QRect Win32Window::clientArea() const {
    const qreal ratio = devicePixelRatioF();
    return QRect(0, 0, int(width() * ratio), int(height() * ratio));
}

void Win32Window::destroyWindow() {
    if (!created_) {
        return;
    }
    created_ = false;
    onDestroy();
    if (quitOnClose_) {
        QCoreApplication::exit(0);
    }
}

bool Win32Window::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef Q_OS_WIN
    if (eventType == "windows_generic_MSG") {
        const MSG* msg = static_cast<const MSG*>(message);
        switch (msg->message) {
            case WM_DWMCOLORIZATIONCOLORCHANGED:
                colorizationChanged();
                break;
            case WM_FONTCHANGE:
                fontsChanged();
                break;
            default:
                break;
        }
    }
#endif
    return QWidget::nativeEvent(eventType, message, result);
}

void Win32Window::closeEvent(QCloseEvent* event) {
    event->accept();
    hide();
    // Module code may be on the stack (it can close the window from its own slot); its views go
    // on the next turn of the event loop.
    QTimer::singleShot(0, this, [this] { destroyWindow(); });
}

void Win32Window::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && child_) {
        child_->setFocus();
    }
    QWidget::changeEvent(event);
}

void Win32Window::resizeEvent(QResizeEvent* event) {
    if (child_) {
        child_->setGeometry(rect());
    }
    QWidget::resizeEvent(event);
}

void Win32Window::colorizationChanged() {
    applyTitleBarTheme(this);
}

}  // namespace zuvo::host
