#pragma once

#include "models/cart_item.h"
#include "models/membership_card.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <nlohmann/json.hpp>

class BackofficeFixture;
class Checkout;
class PosState;

// The sale tests' records, built once: a till's store aimed at the stand-in back office, the
// tenders and the cart as a cashier sets them, the faults the stand-in plays, and what it holds
// of paid sales afterwards (its invoices and a membership card's balance).
namespace saleRecords {
using Json = nlohmann::ordered_json;

// A till as a sale test means it; every value not named stays as a new install has it.
struct Till {
    QString dataDir;             // the store's own data folder
    QString cashier;             // the signed-in cashier's id; empty: none
    int requestMs = 0;           // the back-office client's request limit; 0 keeps the client's own
    int cashierPrinterPort = 0;  // the virtual printer that serves the Cashier Printer; 0: none set
    bool takeawayNoTax = false;  // a takeaway order with the tax off, as the sale cases price it
    bool shownInEnglish = false; // under a screen: no load running, English texts
};
// A quiet store (no load, no polling) on the till's folder, its client aimed at `backoffice`.
std::unique_ptr<PosState> makeTill(BackofficeFixture& backoffice, const Till& till);

// The stand-in's first card ("MB-0001", Sophea Lim) as the card dialog hands it over.
MembershipCard seededCard(double balance = 25);
// Pays by the membership card numbered `number`, as a scan leaves it.
void payByCard(Checkout& checkout, const QString& number);
// The tender as the cashier completes it: cash 10.00, a card's holder and last digits, a QR
// reference, or the demo card MB-0001.
void chooseTender(Checkout& checkout, const QString& tender);
// The cart holds `lines` and its order is pushed; false when the back office holds no order.
bool pushCart(PosState& state, const QList<CartItem>& lines);

// Seconds between every delay a fault plays and every limit a till keeps, so that two busy cores
// neither make an ordinary answer miss the limit nor bring a late one in time.
constexpr int marginMs = 2000;
// The request limit of a till that meets faults: a late or trickled answer runs past it, every
// other answer (set-up included) comes well within it.
constexpr int faultLimitMs = 2000;
// How much later a "late" request is applied: after a till with faultLimitMs gave up on it.
constexpr int lateMs = faultLimitMs + marginMs;
// The stand-in's script that makes the next `method` request to `path` meet `fault`: "500",
// "reset" (before it is applied), "trickle" (applied, the answer past faultLimitMs), "lost"
// (applied, the answer cut off) or "late" (applied lateMs later, after the terminal gave up).
Json faultScript(const QString& method, const QString& path, const QString& fault);
// A journal's text field; empty when it is not a text.
QString text(const Json& value);
// "METHOD path" of each request of a journal, in order of arrival.
QStringList arrivals(const Json& journal);

// The orders whose status is "Invoice", in the back office's order.
QList<Json> invoices(BackofficeFixture& backoffice);
// The ledger's card payments ("Payment" movements), oldest first.
QList<Json> cardPayments(BackofficeFixture& backoffice);
// The balance of the card `number`; -1 when the back office has no such card.
double cardBalance(BackofficeFixture& backoffice, const QString& number);
// Brings the card to `balance` through the back office's own top-up or withdrawal.
void setCardBalance(BackofficeFixture& backoffice, const QString& number, double balance);
} // namespace saleRecords
