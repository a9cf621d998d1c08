#include "state/sale_completion/sale_completion.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "models/order_status.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/order_json.h"
#include "state/pos_state.h"

#include <QPointer>
#include <QTimer>

// Two tills that both read an order open before either invoice landed both take the money: the
// back office keeps the invoice that landed last and tells nobody. Each till can find it only by
// reading the order around its own invoice; it then says which of the two payments goes back.

namespace {
using Json = nlohmann::ordered_json;

bool isInvoice(const Json& order)
{
    return isText(OrderJson::textOf(order, "status").value_or(QString()), OrderStatus::invoice);
}

double paidIn(const Json& order)
{
    const auto paid = order.find("paidAmount");
    return paid != order.end() && paid->is_number() ? paid->get<double>() : 0.0;
}
} // namespace

void SaleCompletion::watchPayment(const SaleOutbox::Entry& entry)
{
    if (!entry.orderId)
        return;
    PaymentWatch& watch = m_paymentWatches[*entry.orderId];
    if (watch.sale != entry.key)
        watch = PaymentWatch{entry.key};
    watch.document = entry.document;
}

void SaleCompletion::unwatchPayment(std::optional<int> orderId)
{
    if (orderId)
        m_paymentWatches.remove(*orderId);
}

void SaleCompletion::paymentSeenBeforeLanding(int orderId, const Json& order)
{
    const auto watch = m_paymentWatches.find(orderId);
    if (watch == m_paymentWatches.end() || !OrderJson::isOrder(order, orderId) || !isInvoice(order)
        || OrderJson::isSaleOf(order, watch->document))
        return;
    // Sent before this invoice was answered, the read may have been applied before it or after:
    // a read sent after the landing decides which.
    watch->otherSeen = order;
}

void SaleCompletion::paymentLanded(int orderId)
{
    const auto watch = m_paymentWatches.find(orderId);
    if (watch == m_paymentWatches.end() || watch->landed)
        return;
    watch->landed = true;
    const quint64 generation = ++watch->generation;
    // One read now, sent after the landing; each hub update naming the order reads it again; and
    // one more at the end, for another till's invoice landing while the hub link was down.
    readLandedPayment(orderId); // not awaited
    QTimer::singleShot(m_paymentWatchMs, Qt::PreciseTimer, this, [this, orderId, generation] {
        const auto ending = m_paymentWatches.find(orderId);
        if (ending == m_paymentWatches.end() || ending->generation != generation)
            return;
        ending->ending = true;
        readLandedPayment(orderId); // not awaited
    });
}

QCoro::Task<void> SaleCompletion::readLandedPayment(int orderId)
{
    QPointer<SaleCompletion> self(this);
    auto watchOf = [this, orderId]() -> PaymentWatch* {
        const auto it = m_paymentWatches.find(orderId);
        return it == m_paymentWatches.end() || !it->landed ? nullptr : &*it;
    };
    PaymentWatch* watch = watchOf();
    if (!watch)
        co_return;
    if (watch->reading) {
        watch->readAgain = true; // the read out may have been applied before the update
        co_return;
    }
    watch->reading = true;
    const QString sale = watch->sale;
    bool again = true;
    while (again) {
        // Another invoice a read answered before this one is sent had landed before it is applied.
        const Json seenBefore = watch->otherSeen;
        std::optional<Json> order;
        try {
            order = co_await m_state.api().fetchOrderById(orderId);
        } catch (const std::exception& error) {
            if (self)
                qCDebug(lcState).noquote()
                    << QStringLiteral("Paid order %1 not read: %2").arg(orderId).arg(QString::fromUtf8(error.what()));
        }
        if (!self)
            co_return;
        watch = watchOf();
        if (!watch || watch->sale != sale)
            co_return;
        if (order && OrderJson::isOrder(*order, orderId) && isInvoice(*order)) {
            if (!OrderJson::isSaleOf(*order, watch->document)) {
                // That invoice landed after this one: the money taken here is on no invoice.
                sayPaidTwice(orderId, "paid_twice_hand_back", *order, paidIn(watch->document));
                co_return;
            }
            if (!seenBefore.is_null()) {
                // This invoice landed over that one: the other till's money is on no invoice.
                sayPaidTwice(orderId, "paid_twice_other_hands_back", seenBefore, paidIn(seenBefore));
                co_return;
            }
        }
        again = watch->readAgain;
        watch->readAgain = false;
    }
    watch->reading = false;
    if (watch->ending)
        m_paymentWatches.remove(orderId);
}

void SaleCompletion::sayPaidTwice(int orderId, const char* key, const Json& order, double amount)
{
    m_paymentWatches.remove(orderId);
    QString number = OrderJson::textOf(order, "orderNumber").value_or(QString());
    if (number.isEmpty())
        number = QStringLiteral("#") + QString::number(orderId);
    const QString said = ::tr(QLatin1String(key))
                             .replace(QStringLiteral("{order}"), number)
                             .replace(QStringLiteral("{amount}"), m_state.money().formatPrice(amount));
    qCWarning(lcState).noquote() << QStringLiteral("Order %1 paid at two tills: %2").arg(orderId).arg(key);
    ToastService::warning(said);
    emit paidTwiceTold(orderId, said);
}
