/*
 * Lists the platform plug-ins with their registration functions and registers them into a runtime
 * registry one at a time, in list order. Each entry gets its own registrar under its name. A throw
 * is caught and logged, that entry is skipped, and the later entries still run.
 */
#include "plugin_registration.h"

#include <QDebug>
#include <exception>

#include "file_selection.h"
#include "geolocation.h"
#include "image_picking.h"
#include "link_opening.h"
#include "push_messaging.h"
#include "secure_storage.h"

namespace zuvo::host {

namespace pn = runtime::pluginNames;

PluginSet platformPlugins() {
    return {
        {pn::fileSelection, registerFileSelectionPlugin},
        {pn::pushMessaging, registerPushMessagingPlugin},
        {pn::secureStorage, registerSecureStoragePlugin},
        {pn::geolocation, registerGeolocationPlugin},
        {pn::linkOpening, registerLinkOpeningPlugin},
        {pn::imagePicking, registerImagePickingPlugin},
    };
}

QStringList registerPlugins(runtime::PluginRegistry& registry, const PluginSet& plugins) {
    QStringList registered;
    for (const PluginEntry& entry : plugins) {
        try {
            runtime::PluginRegistrar registrar(&registry, entry.name);
            entry.registerWith(registrar);
            // Reached only when registerWith returns without throwing, so the returned list holds
            // only the successes.
            registered << entry.name;
        } catch (const std::exception& error) {
            qWarning().noquote() << "plug-in" << entry.name << "did not register:" << error.what();
        } catch (...) {
            qWarning().noquote() << "plug-in" << entry.name << "did not register";
        }
    }
    return registered;
}

}  // namespace zuvo::host
