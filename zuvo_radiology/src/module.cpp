/*
 * Sets up the process-wide state the module needs and builds its root view. startModule points the
 * asset lookup at the host's folder, registers the bundled fonts, switches the application to
 * right-to-left with an Arabic (Egypt) default locale, applies the theme and starts a location
 * refresh. It then creates the root cell scope and hands it to the application widget.
 * moduleOverrides decides what that scope starts with: the host's plug-in registry, a secure store
 * backed by the host's plug-in when one is offered, and a token storage built on whichever secure
 * store the scope ends up with.
 */
#include "module.h"

#include <QApplication>
#include <QDebug>

#include "app.h"
#include "egypt_locations.h"
#include "kit/assets.h"
#include "kit/platform.h"
#include "kit/theme.h"
#include "platform/plugin_secure_store.h"
#include "providers.h"
#include "zuvo/runtime/module.h"
#include "zuvo/runtime/plugins.h"

namespace zuvo {

std::vector<cells::Override> moduleOverrides(runtime::PluginRegistry* plugins) {
    std::vector<cells::Override> overrides;
    // Screens reach the link opener and the file picker through this registry.
    overrides.push_back(ui::pluginRegistryProvider.overrideWithValue(plugins));
    // This is null both when the host passed no registry and when the registry has no
    // secure-storage plug-in. In either case secureStoreProvider keeps its own default.
    auto* storage =
        plugins ? plugins->get<runtime::SecureStoragePlugin>(runtime::pluginNames::secureStorage)
                : nullptr;
    if (storage) {
        overrides.push_back(
            secureStoreProvider.overrideWithValue(std::make_shared<PluginSecureStore>(storage)));
    } else {
        qDebug() << "no secure storage plug-in: the sign-in lasts for this run only";
    }
    // The token storage is built through ref.watch, not as a fixed value, so it uses whichever
    // secure store the scope resolves, overridden or default.
    overrides.push_back(tokenStorageProvider.overrideWith([](cells::Ref& ref) {
        return std::make_shared<TokenStorage>(QString::fromLatin1(kTokenStorageKey),
                                              ref.watch(secureStoreProvider));
    }));
    return overrides;
}

QWidget* startModule(const QStringList& arguments, const QString& assetsDir,
                     runtime::PluginRegistry* plugins) {
    Q_UNUSED(arguments);  // the application takes no arguments
    // The cast fails when the running application is not a widgets QApplication. No widget can be
    // made then, so nothing is returned.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        return nullptr;
    }
    // This must come before loadFonts, which finds the fonts folder through Assets::path.
    ui::Assets::setDir(assetsDir);
    ui::Assets::loadFonts();
    app->setLayoutDirection(Qt::RightToLeft);
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    ui::ZuvoTheme::follow(*app);
    EgyptLocations::refresh();  // not awaited: screens start with the built-in table
    // The scope is moved into the application widget, which owns it from here on.
    auto scope = std::make_unique<cells::Scope>(moduleOverrides(plugins));
    return new ZuvoRadiologyApp(std::move(scope));
}

}  // namespace zuvo
