#pragma once

// The centre's marketplace orders and figures, and the cells the order screens read them through.

#include <memory>
#include <vector>

#include "api/api_client.h"
#include "api/upload_file.h"
#include "cells/scope.h"
#include "models/orders.h"

namespace zuvo {

class ProviderOrderRepository {
  public:
    ProviderOrderRepository(std::shared_ptr<ApiClient> client, qint64 facilityId);

    // The first page of the centre's orders in the given statuses.
    QCoro::Task<std::vector<Order>> list(QStringList statuses);
    QCoro::Task<Order> show(qint64 id);
    // Writes of the order page and its editors; each answers the order as it now stands.
    QCoro::Task<Order> reject(qint64 id, QString reason);
    QCoro::Task<Order> advance(qint64 id, bool force);
    // decision: {"decision": "accept"|"reject", "note"?}; fee only for orders with a visit fee.
    QCoro::Task<Order> quote(qint64 id, std::vector<QuoteLine> lines,
                             std::optional<json::Object> decision, std::optional<double> fee,
                             QString note);
    QCoro::Task<void> uploadResult(qint64 id, std::vector<UploadFile> files, QString title);

    qint64 facilityId() const { return facilityId_; }
    QString basePath() const;
    ApiClient& client() { return *client_; }

  private:
    std::shared_ptr<ApiClient> client_;
    qint64 facilityId_;
};

class ProviderRepository {
  public:
    ProviderRepository(std::shared_ptr<ApiClient> client, qint64 facilityId);

    QCoro::Task<ProviderDashboard> dashboard();

    qint64 facilityId() const { return facilityId_; }
    QString basePath() const;
    ApiClient& client() { return *client_; }

  private:
    std::shared_ptr<ApiClient> client_;
    qint64 facilityId_;
};

// What the order screens need of the signed-in centre.
struct OrdersContext {
    FacilityType type = FacilityType::radiology;
    std::shared_ptr<ProviderOrderRepository> orders;
    std::shared_ptr<ProviderRepository> provider;
};

using OrdersKey = std::pair<OrderGroup, std::shared_ptr<ProviderOrderRepository>>;
using OrderKey = std::pair<qint64, std::shared_ptr<ProviderOrderRepository>>;

extern const cells::CellFamily<std::shared_ptr<ProviderOrderRepository>, qint64>
    providerOrderRepositoryProvider;
extern const cells::CellFamily<std::shared_ptr<ProviderRepository>, qint64>
    providerRepositoryProvider;
extern const cells::Cell<OrdersContext> ordersContextProvider;
// A group's orders; for the fresh group only those whose answer deadline has not passed.
extern const cells::AsyncFamily<std::vector<Order>, OrdersKey> providerOrdersProvider;
extern const cells::AsyncFamily<Order, OrderKey> providerOrderProvider;
extern const cells::AsyncFamily<ProviderDashboard, std::shared_ptr<ProviderRepository>>
    providerDashboardProvider;

// Lists, details and figures are read again from the server after every order action.
void refreshProviderOrders(cells::Scope& scope);

}  // namespace zuvo
