#pragma once

#include "state/pending_writes/sale_outbox.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A change of orders made of several writes (a move, a split, a merge, an order pass), kept on
// disk whole before its first write goes. A kill, a lost or a late answer between its writes
// would leave lines on two orders or on none; with every write's document and reference at hand,
// what landed is read back and the rest is sent, at once or at the next start. Its writes go in
// an order that leaves lines on two orders rather than on none when cut, and the last write
// removes the copy.
struct OrderOperation {
    using Json = nlohmann::ordered_json;
    using WriteKind = SaleOutbox::OrderWrite::Kind;

    enum class Kind { move, split, merge, orderPass };

    struct Step {
        WriteKind kind = WriteKind::update; // create, update or void
        std::optional<int> orderId{};       // the order written (none for a create)
        std::optional<int> tableId{};       // where a create makes its order
        QString reference{};                // the write's own "transactionNumber"
        Json body{};                        // the document as it goes (null for a void)
        std::optional<QDateTime> sentAt{};  // it went out at least once: it may be there
        bool done = false;                  // the back office holds it
        std::optional<int> madeOrderId{};   // the order a create made, once known
        Json answer{};                      // the order as this run last saw it written (not kept on disk)
        // Should this write find its order paid or voided elsewhere after the first write landed:
        // what the first write's order becomes so that no line is on it and on that closed order
        // too (its document, or "void" for an order the first write made). Null: nothing to undo.
        Json fallback{};
    };

    QString id{};
    Kind kind = Kind::move;
    QDateTime startedAt{};
    QList<int> tableIds{}; // every table whose orders it changes
    QString tableName{};   // the table the cashier knows it by (the target; a split's own)
    QList<Step> steps{};
    // A write found its order closed elsewhere and the first write is being taken back: finished,
    // the operation is given up all the same.
    bool takenBack = false;

    // Every order it writes or has made.
    QList<int> orderIds() const;
    bool touchesTable(int tableId) const;
    bool touchesOrder(int orderId) const;
    bool begun() const; // a write went out: the back office may hold part of it

    static constexpr const char* recordKind = "orderOperation";
    Json toJson() const;
    // Throws RecordError on an item that is not a whole operation.
    static OrderOperation fromJson(const Json& item);
};
