#include "sale_records.h"

#include "backoffice_fixture.h"
#include "services/api_service.h"
#include "task_wait.h"

#include <cmath>

namespace saleRecords {

QList<Json> invoices(BackofficeFixture& backoffice)
{
    QList<Json> out;
    const Json data = backoffice.data();
    for (const Json& order : data["orders"]) {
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
    return -1;
}

void setCardBalance(BackofficeFixture& backoffice, const QString& number, double balance)
{
    const double now = cardBalance(backoffice, number);
    CardMovement movement;
    movement.cardNumber = number;
    movement.amount = std::abs(now - balance);
    if (movement.amount < 0.001)
        return;
    if (now > balance)
        awaitTask(backoffice.api().withdrawMembershipCard(movement));
    else
        awaitTask(backoffice.api().topUpMembershipCard(movement));
}

} // namespace saleRecords
