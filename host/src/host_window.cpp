#include "host_window.h"

#include <QLoggingCategory>

namespace zuvo::host {

Q_LOGGING_CATEGORY(lcHost, "zuvo.host")

HostWindow::HostWindow(runtime::ProjectDescription project, PluginSet plugins)
    : project_(std::move(project)), plugins_(std::move(plugins)) {}

HostWindow::~HostWindow() {
    controller_.reset();
}

bool HostWindow::onCreate() {
    if (!Win32Window::onCreate()) {
        return false;
    }
    QString why;
    std::shared_ptr<runtime::Engine> engine = runtime::Engine::create(project_, &why);
    // The module's entry point runs when the controller is made, so the plug-ins must be there
    // before it.
    if (engine) {
        registerPlugins(*engine->plugins(), plugins_);
    }
    const QSize size = this->size();
    controller_ = runtime::ViewController::create(size.width(), size.height(), std::move(engine));
    if (!controller_) {
        if (!why.isEmpty()) {
            qCWarning(lcHost).noquote() << why;
        }
        return false;
    }
    setChildContent(controller_->view());
    controller_->setNextFrameCallback([this] {
        showWindow();
        qCDebug(lcHost) << "window shown";
    });
    // A frame may have been drawn before the callback was set; make sure another one comes.
    controller_->forceRedraw();
    return true;
}

void HostWindow::onDestroy() {
    controller_.reset();
}

void HostWindow::fontsChanged() {
    if (controller_) {
        controller_->engine()->reloadSystemFonts();
    }
}

}  // namespace zuvo::host
