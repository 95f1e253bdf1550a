#pragma once

#include <memory>

#include "plugin_registration.h"
#include "win32_window.h"
#include "zuvo/runtime/engine.h"
#include "zuvo/runtime/project.h"

namespace zuvo::host {

// The window that frames the application module: it starts the runtime when it is created,
// registers the plug-ins, and shows itself once the module has drawn its first frame.
class HostWindow : public Win32Window {
    Q_OBJECT
  public:
    explicit HostWindow(runtime::ProjectDescription project, PluginSet plugins = platformPlugins());
    ~HostWindow() override;

    runtime::ViewController* viewController() const { return controller_.get(); }

  protected:
    bool onCreate() override;
    void onDestroy() override;
    void fontsChanged() override;

  private:
    runtime::ProjectDescription project_;
    PluginSet plugins_;
    std::unique_ptr<runtime::ViewController> controller_;
};

}  // namespace zuvo::host
