#include "zuvo/runtime/plugins.h"

namespace zuvo::runtime {

// Out of line so the type information lives in the runtime library alone and dynamic_cast works
// across the host and the module.
Plugin::~Plugin() = default;
SecureStoragePlugin::~SecureStoragePlugin() = default;
FileSelectionPlugin::~FileSelectionPlugin() = default;
ImagePickingPlugin::~ImagePickingPlugin() = default;
LinkOpeningPlugin::~LinkOpeningPlugin() = default;
GeolocationPlugin::~GeolocationPlugin() = default;
PushMessagingPlugin::~PushMessagingPlugin() = default;

void PluginRegistry::add(const QString& name, std::shared_ptr<Plugin> plugin) {
    if (!plugins_.contains(name)) {
        order_ << name;
    }
    plugins_.insert(name, std::move(plugin));
}

Plugin* PluginRegistry::find(const QString& name) const {
    auto it = plugins_.constFind(name);
    return it == plugins_.constEnd() ? nullptr : it->get();
}

}  // namespace zuvo::runtime
