/*
 * Push notification data and routing. DeviceRepository tells the server to forget a device token,
 * and PushService uses it when it stops. stop() first awaits every stored cancel action and then
 * unregisters the token it held, if any. Both objects are cells built from the API client cell, so
 * each scope shares one instance. routeForPayload turns a tapped notification's fields into an
 * in-app path.
 */
#include "push_service.h"

#include "providers.h"

namespace zuvo {

QCoro::Task<json::Object> DeviceRepository::unregister(QString token) {
    json::Object body{{"token", json::fromQString(token)}};
    // The token travels in the body of a DELETE to "/devices", and the server's whole answer is
    // returned.
    co_return co_await client_->del(QStringLiteral("/devices"), body);
}

QCoro::Task<void> PushService::start() {
    ++starts_;
    co_return;
}

QCoro::Task<void> PushService::stop() {
    ++stops_;
    // The list is taken out before any await, so cancel actions added while these run land in a
    // fresh list and are not run here.
    auto subscriptions = std::move(subscriptions_);
    subscriptions_.clear();
    for (auto& cancel : subscriptions) {
        co_await cancel();
    }
    // The token is taken and cleared in one step, so a second stop() finds none and sends no
    // second unregister.
    const std::optional<QString> token = std::exchange(token_, std::nullopt);
    if (token) {
        try {
            co_await devices_->unregister(*token);
        } catch (...) {
            // Signing out goes on whatever the server says about the device.
        }
    }
}

const cells::Cell<std::shared_ptr<DeviceRepository>> deviceRepositoryProvider(
    "deviceRepositoryProvider", [](cells::Ref& ref) {
        return std::make_shared<DeviceRepository>(ref.watch(apiClientProvider));
    });

const cells::Cell<std::shared_ptr<PushService>> pushServiceProvider(
    "pushServiceProvider", [](cells::Ref& ref) {
        return std::make_shared<PushService>(ref.watch(deviceRepositoryProvider));
    });

QString routeForPayload(const PushService::Payload& payload) {
    // order_id is checked before conversation_id. A payload with both leads to the order, and
    // {"conversation_id": 7} alone gives "/chat/7".
    if (payload.contains(QStringLiteral("order_id"))) {
        return QStringLiteral("/orders/") + payload.value(QStringLiteral("order_id")).toString();
    }
    if (payload.contains(QStringLiteral("conversation_id"))) {
        return QStringLiteral("/chat/") +
               payload.value(QStringLiteral("conversation_id")).toString();
    }
    return QStringLiteral("/");
}

}  // namespace zuvo
