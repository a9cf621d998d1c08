#pragma once

#include "models/service_type.h"
#include "state/sale_completion/sale_outbox.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>

class PosState;
class QTimer;

// Writes that may still land. A request that timed out here may be applied there later, so what
// was sent (an order's write, a held sale's steps, a card's top-up or withdrawal) is kept on disk
// with its reference and the moment it went, until a read-back finds it or the window has passed
// in which a late one could still land. One file, one window, one way to find an order by its
// reference; read back at start-up. Every operation that changes an order asks here first and
// never acts over a write of that order that is still unsettled.
class PendingWrites : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PendingWrites)
public:
    using Json = nlohmann::ordered_json;
    using OrderWrite = SaleOutbox::OrderWrite;

    explicit PendingWrites(PosState& state);
    ~PendingWrites() override;

    // The file: held sales, held card movements and order writes. Loaded on first use.
    SaleOutbox& outbox();

    // How long after it was sent a write missing from the read-back still counts as unknown.
    int window() const { return m_windowMs; }
    void setWindow(int milliseconds) { m_windowMs = milliseconds; }
    // Whether a write sent at `sentAt` (none: never sent) can no longer land unseen.
    bool windowPassed(const std::optional<QDateTime>& sentAt) const;

    // ---- Order writes ----------------------------------------------------------------------
    // Kept on disk; false when the file could not be written (it is kept in memory all the same).
    bool holdOrderWrite(const OrderWrite& write);
    void dropOrderWrite(const QString& reference);
    // The unsettled write of order `orderId`, or, without an id, a create made at that place.
    std::optional<OrderWrite> orderWriteFor(std::optional<int> orderId, std::optional<int> tableId,
                                            ServiceType serviceType) const;
    // The order the back office holds with this "transactionNumber"; raises when it cannot be read.
    QCoro::Task<std::optional<Json>> findOrderByReference(QString reference);
    // Reads the write back: true when it landed (orderWriteLanded has told its order), false when
    // it did not and no longer can, none while the back office cannot tell yet.
    QCoro::Task<std::optional<bool>> settleOrderWrite(QString reference);
    // Every order write, at start-up and on a timer while some are left.
    QCoro::Task<void> settleOrderWrites();

    // ---- Asked before an order changes --------------------------------------------------------
    // Before a move, split or merge of these orders (the cart's own included when `cartsOrder`):
    // waits for the cart's push, reads back what is unsettled, and refuses while a sale of one of
    // them is held or a write of one of them cannot be told yet. False with the cashier told why.
    QCoro::Task<bool> askBeforeChanging(QList<int> orderIds, bool cartsOrder);
    // The same without telling: the key of the sentence that says why not, or empty when it may.
    QCoro::Task<QString> whyNotChange(QList<int> orderIds, bool cartsOrder);

signals:
    // A write read back as landed; `order` as it left it (an empty object for a delete).
    void orderWriteLanded(SaleOutbox::OrderWrite write, nlohmann::ordered_json order);

private:
    void scheduleSettle();

    PosState& m_state;
    std::unique_ptr<SaleOutbox> m_outbox;
    int m_windowMs = 60000;
    QTimer* m_settleTimer = nullptr;
    bool m_settling = false;
};
