#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

class BackofficeFixture;

// What the stand-in back office holds of paid sales, for the tests that pay carts: its invoices
// and the balance of a membership card.
namespace saleRecords {
using Json = nlohmann::ordered_json;

// The orders whose status is "Invoice", in the back office's order.
QList<Json> invoices(BackofficeFixture& backoffice);
// The ledger's card payments ("Payment" movements), oldest first.
QList<Json> cardPayments(BackofficeFixture& backoffice);
// The balance of the card `number`; -1 when the back office has no such card.
double cardBalance(BackofficeFixture& backoffice, const QString& number);
// Brings the card to `balance` through the back office's own top-up or withdrawal.
void setCardBalance(BackofficeFixture& backoffice, const QString& number, double balance);
} // namespace saleRecords
