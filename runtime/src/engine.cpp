/*
 * Loads a module library named by a ProjectDescription, resolves its entry function and hosts the
 * widget that function builds. Engine::create checks that the module file exists, loads it and
 * looks up the entry symbol; any failure returns null and, when asked, a reason.
 * ViewController::create then calls the entry with a context holding the project's arguments,
 * assets folder and the engine's plug-ins, wraps the returned widget in a zero-margin layout and
 * watches its paints. After each drawn frame, callbacks queued with setNextFrameCallback run once.
 * The engine keeps a raw pointer to the current view for font reloads, which the controller clears
 * when it is destroyed.
 */
#include "zuvo/runtime/engine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace zuvo::runtime {

// Category for the runtime's Qt log output, used below when the module builds no view.
Q_LOGGING_CATEGORY(lcRuntime, "zuvo.runtime")

void PluginRegistrar::publish(std::shared_ptr<Plugin> plugin) {
    // An empty pointer is refused with an exception naming the registrar's name; nothing is added
    // in that case.
    if (!plugin) {
        throw PluginError("nothing to register under " + name_.toStdString());
    }
    registry_->add(name_, std::move(plugin));
}

std::shared_ptr<Engine> Engine::create(const ProjectDescription& project, QString* why) {
    // Shared failure path: it fills the caller's reason only when a non-null out-parameter was
    // given, and it returns null in every case.
    auto fail = [why](const QString& reason) -> std::shared_ptr<Engine> {
        if (why) {
            *why = reason;
        }
        return nullptr;
    };
    // A missing file is reported as its own reason instead of being left to the loader's more
    // general error text.
    if (!QFileInfo(project.modulePath).isFile()) {
        return fail(QStringLiteral("no module at %1").arg(project.modulePath));
    }
    std::shared_ptr<Engine> engine(new Engine);
    engine->project_ = project;
    engine->library_.setFileName(project.modulePath);
    // Returning here drops the only reference to the half-built engine, so its destructor runs.
    if (!engine->library_.load()) {
        return fail(engine->library_.errorString());
    }
    // An empty entryPoint in the project falls back to the default entry symbol name.
    const QByteArray entryName =
        project.entryPoint.isEmpty() ? QByteArray(kModuleEntryName) : project.entryPoint.toUtf8();
    // resolve yields null when the symbol is absent; that is checked below, so entry_ is non-null
    // in every engine returned.
    engine->entry_ = reinterpret_cast<ModuleEntry>(engine->library_.resolve(entryName.constData()));
    if (!engine->entry_) {
        return fail(QStringLiteral("%1 has no entry point %2")
                        .arg(project.modulePath, QString::fromUtf8(entryName)));
    }
    return engine;
}

Engine::~Engine() {
    shutDown();
}

void Engine::shutDown() {
    // Assigning an empty registry drops the registry's references to every registered plug-in.
    plugins_ = PluginRegistry();
}

void Engine::reloadSystemFonts() {
    // Qt resolves fonts again for every widget when the application font is set anew; the
    // module's views then lay out and draw with what the system has now.
    QApplication::setFont(QApplication::font());
    // view_ is null until a ViewController has been created, and again after it is destroyed.
    // Updating the geometry of each descendant makes the layouts measure text again with the new
    // font metrics.
    if (view_) {
        for (QWidget* widget : view_->findChildren<QWidget*>()) {
            widget->updateGeometry();
        }
        view_->update();
    }
}

std::unique_ptr<ViewController> ViewController::create(int width, int height,
                                                       std::shared_ptr<Engine> engine) {
    // Failures are written to stderr with a trailing newline and flushed at once, so the message
    // is visible even if the host exits right after.
    auto fail = []() -> std::unique_ptr<ViewController> {
        std::fputs(kViewControllerFailure, stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        return nullptr;
    };
    // Requires an engine that came out of Engine::create successfully, since only then is entry_
    // set.
    if (!engine || !engine->entry_) {
        return fail();
    }
    std::unique_ptr<ViewController> controller(new ViewController);
    controller->engine_ = std::move(engine);
    // context_ is a member of the controller, so the pointer handed to the module stays valid for
    // as long as the controller lives.
    controller->context_.arguments = controller->engine_->project_.entryArguments;
    controller->context_.assetsDir = controller->engine_->project_.assetsPath;
    controller->context_.plugins = controller->engine_->plugins();

    QWidget* content = controller->engine_->entry_(&controller->context_);
    if (!content) {
        qCWarning(lcRuntime) << "the module gave no view";
        return fail();
    }
    // The wrapper has no margins and no spacing, so the module's widget fills the whole width ×
    // height.
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    view->resize(width, height);
    // Both the wrapper and the module's widget are watched, because either one may be the widget
    // that receives a paint.
    view->installEventFilter(controller.get());
    content->installEventFilter(controller.get());
    controller->view_ = view;
    controller->content_ = content;
    // Gives the engine the view that reloadSystemFonts walks; the destructor clears it again.
    controller->engine_->view_ = view;
    return controller;
}

ViewController::~ViewController() {
    // The view (and the module's views inside it) goes before the engine lets go of the plug-ins.
    delete view_;
    // The engine's pointer is also reset below, so a later font reload cannot reach the deleted
    // widget.
    view_ = nullptr;
    if (engine_) {
        engine_->view_ = nullptr;
    }
}

void ViewController::setNextFrameCallback(std::function<void()> callback) {
    // Callbacks accumulate until the next frame is drawn; all of them run then and are discarded.
    nextFrame_.push_back(std::move(callback));
}

void ViewController::forceRedraw() {
    // Coalesces requests: any number of calls before the queued timer fires produce one redraw.
    if (redrawPending_) {
        return;
    }
    redrawPending_ = true;
    // A zero-millisecond single shot runs on the next pass of the event loop. Tying it to this
    // controller means it never fires after the controller is gone.
    QTimer::singleShot(0, this, [this] {
        redrawPending_ = false;
        if (!view_) {
            return;
        }
        if (view_->isVisible()) {
            view_->repaint();
            return;  // the paint reaches the event filter
        }
        // Not on screen yet: draw the whole tree into an image. This lays the views out and runs
        // every paint, which is exactly the work of a first frame.
        const QSize size = view_->size().expandedTo(QSize(1, 1));
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        view_->render(&frame);
        // The off-screen path reports the frame itself once rendering has returned.
        frameDrawn();
    });
}

bool ViewController::eventFilter(QObject* watched, QEvent* event) {
    // frameNoticePending_ collapses several paints in one event-loop pass, such as the wrapper's
    // and the content's, into one notice.
    if (event->type() == QEvent::Paint && (watched == view_ || watched == content_) &&
        !frameNoticePending_) {
        // Tell after the paint has finished, not before it starts.
        frameNoticePending_ = true;
        QTimer::singleShot(0, this, [this] {
            frameNoticePending_ = false;
            frameDrawn();
        });
    }
    // The base result is returned, so the paint still reaches the widget.
    return QObject::eventFilter(watched, event);
}

void ViewController::frameDrawn() {
    // The list is moved out before any callback runs, so a callback that queues another one waits
    // for the following frame. clear() leaves the moved-from vector in a known empty state.
    auto callbacks = std::move(nextFrame_);
    nextFrame_.clear();
    for (auto& callback : callbacks) {
        callback();
    }
}

int monitorDpiNear(const QPoint& logicalPoint) {
    // screenAt returns null when the point lies outside every screen, for example in a gap between
    // monitors.
    QScreen* nearest = QGuiApplication::screenAt(logicalPoint);
    if (!nearest) {
        // Falls back to the screen whose rectangle is closest by squared distance. dx is zero when
        // x lies within the screen's left..right range. For example, a point at x = -50 with y
        // inside a screen whose left edge is 0 gives dx = 50, dy = 0 and a distance of 2500.
        qint64 best = std::numeric_limits<qint64>::max();
        for (QScreen* screen : QGuiApplication::screens()) {
            const QRect g = screen->geometry();
            const qint64 dx =
                std::max({0, g.left() - logicalPoint.x(), logicalPoint.x() - g.right()});
            const qint64 dy =
                std::max({0, g.top() - logicalPoint.y(), logicalPoint.y() - g.bottom()});
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                nearest = screen;
            }
        }
    }
    if (!nearest) {
        // No screens at all gives the conventional 96 dpi.
        return 96;
    }
    // Physical dpi is the logical dpi times the device pixel ratio; for example, 96 logical at a
    // ratio of 1.5 gives 144.
    return qRound(nearest->logicalDotsPerInch() * nearest->devicePixelRatio());
}

}  // namespace zuvo::runtime
