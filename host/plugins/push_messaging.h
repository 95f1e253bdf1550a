#pragma once

#include "zuvo/runtime/engine.h"
#include "zuvo/runtime/plugins.h"

namespace zuvo::host {

// The desktop receives no push messages; the calls answer so the module's start and sign-out
// paths run unchanged.
class DesktopPushMessaging final : public runtime::PushMessagingPlugin {
  public:
    QCoro::Task<void> start() override { co_return; }
    QCoro::Task<void> stop() override { co_return; }
    QCoro::Task<std::optional<QString>> deviceToken() override { co_return std::nullopt; }
};

inline void registerPushMessagingPlugin(runtime::PluginRegistrar& registrar) {
    registrar.publish(std::make_shared<DesktopPushMessaging>());
}

}  // namespace zuvo::host
