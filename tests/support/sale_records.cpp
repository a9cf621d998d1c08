#include "sale_records.h"
#include "checkout_seed.h"
#include "models/payment_kind.h"
#include "models/stored_word.h"

#include "backoffice_fixture.h"
#include "builders.h"
#include "order_seed.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace saleRecords {

std::unique_ptr<PosState> makeTill(BackofficeFixture& backoffice, const Till& till)
{
    auto state = std::make_unique<PosState>(PosState::Options::quiet(till.dataDir));
    backoffice.aim(state->api());
    // At 0 the client's own limits stay; otherwise every limit but requestMs is a fresh Timeouts'
    // default.
    if (till.requestMs > 0) {
        ApiService::Timeouts limits;
        limits.requestMs = till.requestMs;
        state->api().setTimeouts(limits);
    }
    if (till.shownInEnglish) {
        state->isLoading = false;
        state->settings().setLanguage(QStringLiteral("en"));
    }
    state->session().cashierId = till.cashier;
    // Port 0 leaves the printer list alone; any port above it replaces the whole list with this
    // one printer.
    if (till.cashierPrinterPort > 0)
        state->settings().printerLocationConfigs = {
            kit::networkPrinter(QStringLiteral("Cashier Printer"), till.cashierPrinterPort)};
    if (till.takeawayNoTax) {
        state->order().presetServiceType(ServiceType::takeaway);
        state->settings().enableTax = false;
    }
    return state;
}

MembershipCard seededCard(double balance)
{
    MembershipCard card;
    card.id = 1;
    card.cardNumber = QStringLiteral("MB-0001");
    card.cardChip = QStringLiteral("04A1B2C3");
    card.customerId = 1;
    card.customerName = QStringLiteral("Sophea Lim");
    card.phoneNumber = QStringLiteral("012345678");
    card.balance = balance;
    // Built in the machine's local time, so the UTC hour noted here holds at UTC+7.
    card.expiresAt = QDateTime(QDate(2030, 12, 31), QTime(23, 59, 59)); // 16:59:59 UTC
    return card;
}

void payByCard(Checkout& checkout, const QString& number)
{
    MembershipCard card;
    card.cardNumber = number;
    // The seed is a temporary, but its members are references, so the write lands in the checkout
    // itself.
    kit::seed(checkout).paymentMethod = PaymentKind::membershipCard;
    kit::seed(checkout).scannedMembershipCard = card;
}

// Sets only the chosen tender's fields and clears none: cash and then card on one checkout leaves
// cashReceived at 10.
void chooseTender(Checkout& checkout, const QString& tender)
{
    const StoredWord<PaymentKind> key = StoredWord<PaymentKind>::fromStored(tender);
    kit::seed(checkout).paymentMethod = key;
    if (key == PaymentKind::cash)
        kit::seed(checkout).cashReceived = 10;
    if (key == PaymentKind::card) {
        kit::seed(checkout).cardName = QStringLiteral("Dara");
        kit::seed(checkout).cardSuffix = QStringLiteral("4242");
    }
    if (key == PaymentKind::qr)
        kit::seed(checkout).qrRef = QStringLiteral("QR-77");
    if (key == PaymentKind::membershipCard)
        payByCard(checkout, QStringLiteral("MB-0001"));
}

// Replaces the cart's lines rather than adding to them. The result looks only at the order id, so
// an id held before the call can also make it true.
bool pushCart(PosState& state, const QList<CartItem>& lines)
{
    kit::seed(state.order()).items = lines;
    awaitTask(state.order().syncActiveOrder());
    return state.order().activeOrderId().has_value();
}

// The script applies to one request. A fault word not matched below, even a misspelt one, becomes
// a delay of lateMs.
Json faultScript(const QString& method, const QString& path, const QString& fault)
{
    Json script{{"method", method.toStdString()}, {"path", path.toStdString()}, {"times", 1}};
    if (fault == QLatin1String("500"))
        script["status"] = 500;
    else if (fault == QLatin1String("reset"))
        script["fault"] = "reset";
    else if (fault == QLatin1String("trickle")) {
        script["trickleBytes"] = 1;
        script["trickleMs"] = 400;
    } else if (fault == QLatin1String("lost"))
        script["bodyBytes"] = 0;
    else
        script["delayMs"] = lateMs;
    return script;
}

QString text(const Json& value)
{
    // A number is not converted: 42 gives an empty string, as null does.
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

QStringList arrivals(const Json& journal)
{
    QStringList out;
    for (const Json& entry : journal)
        out << text(entry["method"]) + QLatin1Char(' ') + text(entry["path"]);
    return out;
}

QList<Json> invoices(BackofficeFixture& backoffice)
{
    QList<Json> out;
    const Json data = backoffice.data();
    for (const Json& order : data["orders"]) {
        // The default lets an order without a status be passed over instead of throwing.
        if (order.value("status", Json("")) == "Invoice")
            out << order;
    }
    return out;
}

QList<Json> cardPayments(BackofficeFixture& backoffice)
{
    QList<Json> out;
    const Json data = backoffice.data();
    for (const Json& movement : data["membershipTransactions"]) {
        if (movement["transactionType"] == "Payment")
            out << movement;
    }
    return out;
}

double cardBalance(BackofficeFixture& backoffice, const QString& number)
{
    const Json data = backoffice.data();
    for (const Json& card : data["membershipCards"]) {
        if (card["cardNumber"] == number.toStdString())
            return card["balance"].get<double>();
    }
    // No card has this number; callers must tell -1 from a balance.
    return -1;
}

void setCardBalance(BackofficeFixture& backoffice, const QString& number, double balance)
{
    // The balance is reached by a movement of the difference: from 50 to 20 withdraws 30, from 20
    // to 50 tops up 30. The card must exist, since -1 for an unknown one would skew the amount.
    const double now = cardBalance(backoffice, number);
    CardMovement movement;
    movement.cardNumber = number;
    movement.amount = std::abs(now - balance);
    // Compares with a tolerance because the balances are doubles, and sends no movement for
    // nothing.
    if (movement.amount < 0.001)
        return;
    if (now > balance)
        awaitTask(backoffice.api().withdrawMembershipCard(movement));
    else
        awaitTask(backoffice.api().topUpMembershipCard(movement));
}

} // namespace saleRecords
