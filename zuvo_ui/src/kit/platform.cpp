/*
 * Resolves host plug-ins through a cell whose default value is a null registry. Each helper reads
 * the cell in the given scope and returns the plug-in registered under its name, or null when no
 * registry was provided.
 */
#include "kit/platform.h"

namespace zuvo::ui {

const cells::Cell<runtime::PluginRegistry*> pluginRegistryProvider(
    "pluginRegistryProvider", [](cells::Ref&) -> runtime::PluginRegistry* { return nullptr; });

runtime::LinkOpeningPlugin* linkOpener(cells::Scope& scope) {
    runtime::PluginRegistry* registry = scope.read(pluginRegistryProvider);
    return registry ? registry->get<runtime::LinkOpeningPlugin>(runtime::pluginNames::linkOpening)
                    : nullptr;
}

runtime::FileSelectionPlugin* fileSelection(cells::Scope& scope) {
    runtime::PluginRegistry* registry = scope.read(pluginRegistryProvider);
    return registry
               ? registry->get<runtime::FileSelectionPlugin>(runtime::pluginNames::fileSelection)
               : nullptr;
}

}  // namespace zuvo::ui
