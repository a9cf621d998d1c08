#pragma once

#include <QMap>
#include <QString>
#include <nlohmann/json.hpp>

// What this terminal learns of its order while its invoice is on the way. The back office
// replaces an order's lines with those the invoice carries, so a line another till adds while
// the invoice is late is dropped when it lands, and this terminal knows of it only from a read
// of the order made meanwhile. The newest read sent that shows the order still open stands for
// what the invoice landed over; once the invoice is saved, the lines that read held and the saved
// order does not wait to be told. A read that shows the invoice landed has nothing to compare,
// and none after it is taken.
class InvoiceLineWatch {
public:
    using Json = nlohmann::ordered_json;

    // The invoice `document` of the sale `sale` on order `orderId` goes now; a watch already on
    // for the same sale keeps what it saw.
    void start(const QString& sale, int orderId, const Json& document);
    bool watches(int orderId) const;
    // The sale of `orderId` ended without its invoice: nothing is told of it.
    void drop(int orderId);
    // A read of a watched order is asked for: false while one is out (it reads once more when it
    // ends, see readEnded).
    bool beginRead(int orderId);
    // Whether a read asked meanwhile is owed.
    bool readEnded(int orderId);
    // A read is sent: its number, 0 when the order is not watched.
    quint64 readSent(int orderId);
    // Read `number` answered `order`.
    void readAnswered(int orderId, quint64 number, const Json& order);
    // The invoice of `orderId` is saved as `saved`.
    void invoiceSaved(int orderId, const Json& saved);
    // The lines ([[productId, name, quantity], ...]) to tell for `orderId`, once; empty when none.
    Json takeLeftOut(int orderId);

private:
    struct Watch {
        QString sale;
        Json invoiceLines;   // OrderJson::shapeOf(document)["lines"]
        Json openLines;      // the lines of the newest read that showed the order open
        quint64 sent = 0;    // reads sent
        quint64 taken = 0;   // the newest read whose answer was taken
        bool landed = false; // a read showed the order invoiced or voided
        bool reading = false;
        bool readAgain = false;
    };
    QMap<int, Watch> m_watches;
    QMap<int, Json> m_leftOut;
};
