#pragma once

#include <QStringList>
#include <functional>
#include <vector>

#include "zuvo/runtime/engine.h"

namespace zuvo::host {

struct PluginEntry {
    QString name;
    std::function<void(runtime::PluginRegistrar&)> registerWith;  // throws when it cannot
};
using PluginSet = std::vector<PluginEntry>;

// The platform's plug-ins in the order they register: file selection, push-messaging core,
// secure storage, geolocation, link opening, image picking.
PluginSet platformPlugins();

// Registers each plug-in on its own: one that fails is reported on the debug output and the others
// still register. Returns the names that registered.
QStringList registerPlugins(runtime::PluginRegistry& registry, const PluginSet& plugins);

}  // namespace zuvo::host
