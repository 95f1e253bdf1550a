/*
 * Order and dashboard access for one facility, with the cells the order screens read through. Both
 * repositories build every path from their facility id and unwrap the answer's "data" object into
 * a model. Cell families keep one repository per id, and ordersContextProvider picks the pair for
 * the current centre id from the session. The async families cache lists, single orders and the
 * dashboard, keyed by group or id together with the repository. refreshProviderOrders drops all
 * three caches so they are fetched again.
 */
#include "repositories.h"

#include "clock.h"
#include "providers.h"
#include "staff_session.h"

namespace zuvo {

namespace {

// Single-record answers must carry an object under "data". Otherwise a RecordError names the
// record, for example "order: \"data\" must be an object".
const json::Object& dataObject(const json::Object& answer, const char* what) {
    const json::Object* data = json::object(answer, "data");
    if (!data) {
        throw RecordError(std::string(what) + ": \"data\" must be an object");
    }
    return *data;
}

}  // namespace

ProviderOrderRepository::ProviderOrderRepository(std::shared_ptr<ApiClient> client,
                                                 qint64 facilityId)
    : client_(std::move(client)), facilityId_(facilityId) {}

QString ProviderOrderRepository::basePath() const {
    // Facility 12 gives "/provider/12/orders", and every order write appends "/{id}/…" to it.
    return QStringLiteral("/provider/%1/orders").arg(facilityId_);
}

QCoro::Task<std::vector<Order>> ProviderOrderRepository::list(QStringList statuses) {
    json::Object query;
    // With no statuses the request has no status filter. ["new", "quoted"] is sent as
    // status=new,quoted.
    if (!statuses.isEmpty()) {
        query["status"] = json::fromQString(statuses.join(QLatin1Char(',')));
    }
    // Only page 1 is requested, so orders beyond the first page never reach the list.
    query["page"] = 1;
    const json::Object answer = co_await client_->get(basePath(), query);
    auto page = Paged<Order>::fromJson(answer, &Order::fromJson);
    co_return std::move(page.data);
}

QCoro::Task<Order> ProviderOrderRepository::show(qint64 id) {
    const json::Object answer =
        co_await client_->get(basePath() + QLatin1Char('/') + QString::number(id));
    co_return Order::fromJson(dataObject(answer, "order"));
}

QCoro::Task<Order> ProviderOrderRepository::reject(qint64 id, QString reason) {
    const QString path = basePath() + QStringLiteral("/%1/reject").arg(id);
    const QString trimmed = reason.trimmed();
    json::Object answer;
    // A reason of only spaces is sent as a bare POST with no body. "  late " is sent as "late".
    if (trimmed.isEmpty()) {
        answer = co_await client_->post(path);
    } else {
        json::Object body{{"reason", json::fromQString(trimmed)}};
        answer = co_await client_->post(path, body);
    }
    co_return Order::fromJson(dataObject(answer, "order"));
}

QCoro::Task<Order> ProviderOrderRepository::advance(qint64 id, bool force) {
    const QString path = basePath() + QStringLiteral("/%1/advance").arg(id);
    json::Object answer;
    // Without force the POST has no body at all, rather than "force": false.
    if (force) {
        json::Object body{{"force", true}};
        answer = co_await client_->post(path, body);
    } else {
        answer = co_await client_->post(path);
    }
    co_return Order::fromJson(dataObject(answer, "order"));
}

QCoro::Task<Order> ProviderOrderRepository::quote(qint64 id, std::vector<QuoteLine> lines,
                                                  std::optional<json::Object> decision,
                                                  std::optional<double> fee, QString note) {
    // Only "items" is always present, even as an empty array. contract, delivery_fee and note are
    // added only when given, and the note only when it is not blank after trimming.
    json::Object body;
    if (decision) {
        body["contract"] = *decision;
    }
    json::Array items;
    for (const QuoteLine& line : lines) {
        items.push_back(line.toJson());
    }
    body["items"] = std::move(items);
    if (fee) {
        body["delivery_fee"] = *fee;
    }
    if (const QString trimmed = note.trimmed(); !trimmed.isEmpty()) {
        body["note"] = json::fromQString(trimmed);
    }
    const json::Object answer =
        co_await client_->post(basePath() + QStringLiteral("/%1/quote").arg(id), body);
    co_return Order::fromJson(dataObject(answer, "order"));
}

QCoro::Task<void> ProviderOrderRepository::uploadResult(qint64 id, std::vector<UploadFile> files,
                                                        QString title) {
    MultipartForm form;
    // The title is always sent, trimmed, even when empty. Each file goes under the same "files[]"
    // field name, in the order given.
    form.addField(QStringLiteral("title"), title.trimmed());
    for (UploadFile& file : files) {
        form.addFile(QStringLiteral("files[]"), std::move(file));
    }
    // The files are moved into the form, so the vector passed in is left with moved-from entries.
    co_await client_->post(basePath() + QStringLiteral("/%1/results").arg(id), std::move(form));
}

ProviderRepository::ProviderRepository(std::shared_ptr<ApiClient> client, qint64 facilityId)
    : client_(std::move(client)), facilityId_(facilityId) {}

QString ProviderRepository::basePath() const {
    return QStringLiteral("/provider/%1").arg(facilityId_);
}

QCoro::Task<ProviderDashboard> ProviderRepository::dashboard() {
    const json::Object answer = co_await client_->get(basePath() + QStringLiteral("/dashboard"));
    co_return ProviderDashboard::fromJson(dataObject(answer, "dashboard"));
}

const cells::CellFamily<std::shared_ptr<ProviderOrderRepository>, qint64>
    providerOrderRepositoryProvider("providerOrderRepositoryProvider", [](cells::Ref& ref,
                                                                          const qint64& id) {
        // Each facility id gets its own repository, built on the API client cell it watches.
        return std::make_shared<ProviderOrderRepository>(ref.watch(apiClientProvider), id);
    });

const cells::CellFamily<std::shared_ptr<ProviderRepository>, qint64> providerRepositoryProvider(
    "providerRepositoryProvider", [](cells::Ref& ref, const qint64& id) {
        return std::make_shared<ProviderRepository>(ref.watch(apiClientProvider), id);
    });

const cells::Cell<OrdersContext> ordersContextProvider(
    "ordersContextProvider", [](cells::Ref& ref) {
        // When no membership is chosen the id is 0, and repositories for facility 0 are still
        // built. The facility type here is fixed to radiology.
        const qint64 id = ref.watch(centreIdProvider);
        return OrdersContext{FacilityType::radiology,
                             ref.watch(providerOrderRepositoryProvider(id)),
                             ref.watch(providerRepositoryProvider(id))};
    });

const cells::AsyncFamily<std::vector<Order>, OrdersKey> providerOrdersProvider(
    "providerOrdersProvider", [](cells::Ref, OrdersKey key) -> QCoro::Task<std::vector<Order>> {
        // The time is read before the request, so an order whose deadline falls while the list
        // loads is still shown.
        const QDateTime now = Clock::now();
        std::vector<Order> orders = co_await key.second->list(infoOf(key.first).statuses);
        if (key.first == OrderGroup::fresh) {
            // Only the fresh group is filtered. An order whose deadline equals the current time is
            // dropped, and an order with no deadline is kept.
            std::erase_if(orders,
                          [&now](const Order& o) { return o.respondBy && *o.respondBy <= now; });
        }
        co_return orders;
    });

const cells::AsyncFamily<Order, OrderKey> providerOrderProvider(
    "providerOrderProvider", [](cells::Ref, OrderKey key) -> QCoro::Task<Order> {
        co_return co_await key.second->show(key.first);
    });

const cells::AsyncFamily<ProviderDashboard, std::shared_ptr<ProviderRepository>>
    providerDashboardProvider("providerDashboardProvider",
                              [](cells::Ref, std::shared_ptr<ProviderRepository> repository)
                                  -> QCoro::Task<ProviderDashboard> {
                                  co_return co_await repository->dashboard();
                              });

// Each whole family is invalidated, so every group list, every open order and every dashboard is
// fetched again, not only the one an action touched.
void refreshProviderOrders(cells::Scope& scope) {
    scope.invalidate(providerOrdersProvider);
    scope.invalidate(providerOrderProvider);
    scope.invalidate(providerDashboardProvider);
}

}  // namespace zuvo
