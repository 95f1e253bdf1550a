#pragma once

// The runtime that the host embeds: an engine that loads the application module, and a view
// controller that starts the module's entry point and holds the view it returns.

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "zuvo/runtime/module.h"
#include "zuvo/runtime/plugins.h"
#include "zuvo/runtime/project.h"

namespace zuvo::runtime {

// Hands one plug-in to the registry under the name it was asked for.
class PluginRegistrar {
  public:
    PluginRegistrar(PluginRegistry* registry, QString name)
        : registry_(registry), name_(std::move(name)) {}
    const QString& name() const { return name_; }
    // Throws PluginError when there is nothing to register.
    void publish(std::shared_ptr<Plugin> plugin);

  private:
    PluginRegistry* registry_;
    QString name_;
};

// Loads the module named by the project and keeps it loaded for the rest of the process (code
// of the module may still be referenced by queued events after the view is gone).
class Engine {
  public:
    // Null when the module cannot be loaded or has no entry point; `why` then says why.
    static std::shared_ptr<Engine> create(const ProjectDescription& project,
                                          QString* why = nullptr);
    ~Engine();

    const ProjectDescription& project() const { return project_; }
    PluginRegistrar registrarForPlugin(const QString& name) { return {&plugins_, name}; }
    PluginRegistry* plugins() { return &plugins_; }
    ModuleEntry entry() const { return entry_; }

    // Makes the module's widgets pick up fonts installed or removed while the program runs.
    void reloadSystemFonts();

    // Drops the plug-ins; the module is not unloaded.
    void shutDown();

  private:
    Engine() = default;
    friend class ViewController;

    ProjectDescription project_;
    QLibrary library_;
    ModuleEntry entry_ = nullptr;
    PluginRegistry plugins_;
    QPointer<QWidget> view_;  // the view of the controller running on this engine
};

// Starts the module's entry point and owns the view. The view is a plain container that the host
// makes its child content; the module's root view fills it.
class ViewController : public QObject {
    Q_OBJECT
  public:
    // Null (and "Failed to create view controller." on standard error) when the engine is
    // missing or the module gives no view.
    static std::unique_ptr<ViewController> create(int width, int height,
                                                  std::shared_ptr<Engine> engine);
    ~ViewController() override;

    QWidget* view() const { return view_; }
    const std::shared_ptr<Engine>& engine() const { return engine_; }

    // Runs `callback` once, after the next frame of the view has been drawn.
    void setNextFrameCallback(std::function<void()> callback);
    // Draws a frame on the next turn of the event loop even when the view is not on screen yet,
    // so that a pending next-frame callback always fires.
    void forceRedraw();

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ViewController() = default;
    void frameDrawn();

    std::shared_ptr<Engine> engine_;
    ModuleContext context_{};
    QWidget* view_ = nullptr;    // owned (deleted with the controller)
    QPointer<QWidget> content_;  // the module's root view, inside view_
    std::vector<std::function<void()>> nextFrame_;
    bool redrawPending_ = false;
    bool frameNoticePending_ = false;
};

inline constexpr const char* kViewControllerFailure = "Failed to create view controller.";

// The DPI of the monitor nearest to a point in logical coordinates (96 on a 100 % display).
int monitorDpiNear(const QPoint& logicalPoint);

}  // namespace zuvo::runtime
