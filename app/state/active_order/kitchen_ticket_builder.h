#pragma once

#include "models/cart_item.h"
#include "models/money_format.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

class PosState;

// The parts of the kitchen send that work on plain values: the ticket lines of a cart, their
// grouping by station, the tickets themselves, and the bookkeeping of printed quantities before
// and after the tickets print.
class KitchenTicketBuilder {
public:
    using Json = nlohmann::ordered_json;

    // A cart line that had something for the kitchen, as it stood when the lines were collected.
    struct CollectedLine {
        qsizetype index = 0; // its position in the cart
        CartItem line;
    };

    // What one send prints: the ticket lines in collected order (cart lines, then the waiting
    // cancellation records), and where each came from.
    struct Collection {
        QList<Json> ticketLines;
        QList<CollectedLine> cartLines;
        QList<Json> cancellations;
        bool isEmpty() const { return ticketLines.isEmpty(); }
    };

    // Line amounts and modifier texts are written with `money`.
    static Json newQuantityLine(const CartItem& line, const MoneyFormat& money);
    static Json takenBackLine(const CartItem& line, const MoneyFormat& money);
    static Collection collect(const QList<CartItem>& items, const QList<Json>& cancellations, const MoneyFormat& money);

    // Whether a ticket line's "printerLocation" names a kitchen station (not none, empty nor the
    // cashier's printer).
    static bool isStation(const Json& printerLocation);
    // The station lines by location, each location in the order of its first line.
    static QList<std::pair<QString, QList<Json>>> groupByLocation(const QList<Json>& ticketLines);

    // The keys every ticket of one send shares, from the store as it is now.
    static Json commonTicket(const PosState& state, const std::optional<QString>& waitingNumber, const QDateTime& now);
    // One station's ticket: the common part with that station's lines and heading.
    static Json stationTicket(const Json& common, const QString& location, const QList<Json>& lines,
                              const PosState& state);

    // Whether an element of an order's "orderItems" is a modifier row of the line before it.
    static bool isModifierRow(const Json& element);
    // Raises each cart line's printedQuantity to what the back office holds for it. Lines are
    // paired by position among the order's non-modifier rows, and only when the product ids
    // agree; a printed quantity is never lowered.
    static void takeOverPrintedQuantities(QList<CartItem>& items, const Json& orderItems);

    // After every ticket printed: each collected line still in its place is marked with the
    // quantity it had when collected, and the printed cancellation records leave the list.
    // A line removed, replaced or marked by someone else meanwhile is left alone.
    static void markPrinted(QList<CartItem>& items, QList<Json>& pendingCancellations, const Collection& collection);
    // The collection less the lines and records bound for `locations`: what a send may mark
    // when those stations could not be reached.
    static Collection without(const Collection& collection, const QStringList& locations);
};
