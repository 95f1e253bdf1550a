#pragma once

#include <chrono>
#include <functional>

#include "zuvo/runtime/engine.h"
#include "zuvo/runtime/plugins.h"

class QGeoPositionInfoSource;
class QObject;

namespace zuvo::host {

// The machine's location through Qt Positioning. The desktop has no permission dialog of its own:
// the first request for permission reads the position once and takes a refusal by the system
// as "denied for good"; later requests answer from that without asking again.
class QtGeolocation final : public runtime::GeolocationPlugin {
  public:
    // Makes the position source; null when the machine has none.
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

    explicit QtGeolocation(SourceFactory factory = {},
                           std::chrono::milliseconds timeout = std::chrono::seconds(20));
    ~QtGeolocation() override;

    QCoro::Task<bool> serviceEnabled() override;
    QCoro::Task<runtime::LocationPermission> checkPermission() override;
    QCoro::Task<runtime::LocationPermission> requestPermission() override;
    QCoro::Task<runtime::Position> currentPosition() override;

  private:
    QGeoPositionInfoSource* source();
    QCoro::Task<runtime::Position> readPosition();

    SourceFactory factory_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<QObject> owner_;
    QGeoPositionInfoSource* source_ = nullptr;
    bool sourceMade_ = false;
    std::optional<runtime::LocationPermission> answer_;  // after the one request
};

void registerGeolocationPlugin(runtime::PluginRegistrar& registrar);

}  // namespace zuvo::host
