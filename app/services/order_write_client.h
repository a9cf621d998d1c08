#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

class ApiService;

// The back office's five order writes. A write sent past the pending-writes door is not on disk
// before it goes: a kill or a lost answer then leaves nothing to read back, and a late one can
// reopen a paid order. So only the door can make this client, and the compiler says so; tests set
// orders up at the stand-in through tests/support/order_writes.h. The requests go through
// ApiService's transport (branch header, time limit, network-failure signal).
class OrderWriteClient {
public:
    using Json = nlohmann::ordered_json;

    // An order is the back office's JSON object, unchanged both ways. Each write raises as the
    // client's other calls do: ApiError for a refusal, NetworkError, RecordError for an answer of
    // the wrong shape. The client is only borrowed: a write may outlive this object, not the
    // ApiService.
    QCoro::Task<Json> createOrder(Json order) const;
    QCoro::Task<Json> updateOrder(int id, Json order) const;
    QCoro::Task<void> voidOrder(int id) const;
    QCoro::Task<void> deleteOrder(int id) const;
    QCoro::Task<void> clearOrderItems(int id) const;

private:
    friend class PendingWrites;
    // Defined in the tests' support library only.
    friend OrderWriteClient orderWritesForTests(ApiService& api);

    explicit OrderWriteClient(ApiService& api) : m_api(&api) { }

    static QCoro::Task<Json> create(ApiService& api, Json order);
    static QCoro::Task<Json> update(ApiService& api, int id, Json order);
    static QCoro::Task<void> post(ApiService& api, int id, const char* action, const char* failure);
    static QCoro::Task<void> remove(ApiService& api, int id);

    ApiService* m_api;
};
