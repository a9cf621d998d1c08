/*
 * Answers a fixed waiting number and records which order id carries which number.
 */
#include "state/pos_state.h"

#include "shell/date_helper.h"

QString PosState::_getTodayDateStr() const
{
    return DateHelper::getNowInTz7().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QCoro::Task<QString> PosState::getNextWaitingNumber()
{
    co_return QStringLiteral("001");
}

QString PosState::getCurrentWaitingNumber() const
{
    return QStringLiteral("001");
}

QCoro::Task<void> PosState::resetWaitingNumber()
{
    co_return;
}

QCoro::Task<void> PosState::associateOrderWithWaitingNumber(int orderId, QString number)
{
    orderWaitingNumbers.insert(orderId, number);
    co_return;
}

QCoro::Task<QString> PosState::_takeWaitingNumber()
{
    // A number already held is handed out again; an absent or empty one is fetched first, so the
    // dereference below has a value.
    if (!waitingNumber || waitingNumber->isEmpty())
        waitingNumber = co_await getNextWaitingNumber();
    co_return *waitingNumber;
}
