#pragma once

// The contract between the host program and the application module (data/app.so). They share no
// types but these: the host loads the module, calls its entry point once with this context, and
// frames the view it returns.

#include <QString>
#include <QStringList>

class QWidget;

namespace zuvo::runtime {

class PluginRegistry;

struct ModuleContext {
    QStringList arguments;    // the host's command-line arguments as UTF-8 texts, program excluded
    QString assetsDir;        // the module's asset folder (fonts, icons, brand images)
    PluginRegistry* plugins;  // what the host registered; lives as long as the view
};

// The module exports this C function under the name below. It returns the root view, owned by
// the caller, or null when it cannot start.
using ModuleEntry = QWidget* (*)(const ModuleContext* context);
inline constexpr const char* kModuleEntryName = "zuvo_module_main";

}  // namespace zuvo::runtime
