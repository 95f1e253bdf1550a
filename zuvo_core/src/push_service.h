#pragma once

// Push notifications about new orders and messages. The desktop has no push messaging: starting
// does nothing and no token is ever obtained, but the gate and the stop sequence run the same way
// on every platform, so signing out follows one path.

#include <qcoro/qcorotask.h>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "api/api_client.h"
#include "cells/scope.h"

namespace zuvo {

class DeviceRepository {
  public:
    explicit DeviceRepository(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}
    QCoro::Task<json::Object> unregister(QString token);

  private:
    std::shared_ptr<ApiClient> client_;
};

class PushService {
  public:
    using Payload = QVariantMap;
    explicit PushService(std::shared_ptr<DeviceRepository> devices)
        : devices_(std::move(devices)) {}

    QCoro::Task<void> start();
    QCoro::Task<void> stop();

    std::function<void(const Payload&)> openHandler;
    std::function<void(const QString& title, const QString& body, const Payload&)>
        foregroundHandler;

    const std::optional<QString>& deviceToken() const { return token_; }
    int starts() const { return starts_; }
    int stops() const { return stops_; }
    // For platforms that deliver a token; the desktop never calls it.
    void setDeviceToken(std::optional<QString> token) { token_ = std::move(token); }

  private:
    std::shared_ptr<DeviceRepository> devices_;
    std::optional<QString> token_;
    std::vector<std::function<QCoro::Task<void>()>> subscriptions_;  // cancel actions
    int starts_ = 0;
    int stops_ = 0;
};

extern const cells::Cell<std::shared_ptr<DeviceRepository>> deviceRepositoryProvider;
extern const cells::Cell<std::shared_ptr<PushService>> pushServiceProvider;

// Where a tapped notification leads: the order, else the conversation, else home.
QString routeForPayload(const PushService::Payload& payload);

}  // namespace zuvo
