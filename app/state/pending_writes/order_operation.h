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
        // how the first write is taken back so that no line is on its order and on that closed
        // order too: takeBackOf() the rows it carried there, or "void" for an order it made (an
        // older record holds the first order's whole document). Null: nothing to undo.
        Json fallback{};
        // An undo's: the rows it takes off its order as that order stands when the undo goes; its
        // document is made then, from a read of the order, never from an older one.
        Json takeBack{};
        // An update's: the order's lines (OrderJson::shapeOf) as the operation read them. Another
        // till may add to the order before the write goes: the operation's change is then made on
        // the order as it stands, not its whole document over that line. Null in older records.
        Json base{};
        // A write that ends an order (a merge's void of a source, a whole move's emptying of the
        // cart's order): the rows the operation carried off it, as read. The order is read before
        // it goes; a line found there besides them stays, on the order kept open without them.
        Json carriedOff{};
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

    // The fallbacks: the rows a first write added to an order that was there before it, to be
    // taken off again; a void of the order a first write made.
    static Json takeBackOf(Json rows);
    static constexpr const char* undoByVoid = "void";
    // The document that takes `rows` (as an operation wrote them) off `order` as the back office
    // holds it now: each of those lines comes off the first alike lines found (same product and
    // name, options, note and discount), by its quantity only, so what another till added or
    // changed meanwhile stays. The header is the order's own, each key it lacks from `written`
    // (the document the operation wrote there). A line no longer there is not taken twice.
    static Json withoutRows(const Json& order, const Json& rows, const Json& written);

    static constexpr const char* recordKind = "orderOperation";
    Json toJson() const;
    // Throws RecordError on an item that is not a whole operation.
    static OrderOperation fromJson(const Json& item);
};
