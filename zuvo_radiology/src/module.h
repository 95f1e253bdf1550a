#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "cells/scope.h"

class QWidget;

namespace zuvo::runtime {
class PluginRegistry;
}

namespace zuvo {

inline constexpr const char* kTokenStorageKey = "ojhg.yqqrv.cxqxkrqsu";

// The overrides the module starts its root scope with: the token under this application's key,
// in the host's secure store (memory when the host gave none).
std::vector<cells::Override> moduleOverrides(runtime::PluginRegistry* plugins);

// What the entry point does, callable in-process: theme, fonts, the catalogue refresh started
// without waiting, and the root view.
QWidget* startModule(const QStringList& arguments, const QString& assetsDir,
                     runtime::PluginRegistry* plugins);

}  // namespace zuvo
