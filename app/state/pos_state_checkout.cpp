/*
 * Brings the payment methods up to date from the back office for the current branch and keeps the
 * last answer as JSON in the preferences. An empty answer leaves the methods as they are, and the
 * client's defaults step in only when there are none.
 */
#include "state/pos_state.h"

#include "services/api_service.h"
#include "state/preference_store.h"
#include "state/state_console.h"
#include "state/terminal_settings.h"

#include <QPointer>

QCoro::Task<void> PosState::refreshPaymentMethods()
{
    // The store may be destroyed while the request runs; the pointer is then null and no member
    // may be touched.
    QPointer<PosState> self(this);
    const QString cacheKey = TerminalSettings::keyOf(TerminalSettings::Pref::paymentMethodsCache);
    const QList<PaymentMethod> answer = co_await api().fetchPaymentMethods(branchNumber());
    if (!self)
        co_return;
    try {
        if (!answer.isEmpty()) {
            paymentMethods = answer;
            Json cache = Json::array();
            for (const PaymentMethod& method : answer)
                cache.push_back(method.toJson());
            m_preferences->setText(cacheKey, QString::fromStdString(cache.dump()));
        }
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("Error loading payment methods: ") + QString::fromUtf8(error.what()));
        try {
            if (const auto text = m_preferences->getText(cacheKey)) {
                // Filled apart, so that a cache that fails halfway does not replace the current
                // methods.
                QList<PaymentMethod> cached;
                for (const Json& element : Json::parse(text->toStdString()))
                    cached.append(PaymentMethod::fromJson(element));
                paymentMethods = cached;
            }
        } catch (const std::exception&) {
            // A damaged cache is no worse than none.
        }
    }
    if (paymentMethods.isEmpty())
        paymentMethods = api().defaultPaymentMethods();
    notify();
}
