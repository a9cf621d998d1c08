#pragma once

#include "services/api_service.h"
#include "shell/log_categories.h"
#include "state/pos_state.h"
#include "state/session/session.h"

#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcorotask.h>

// Reads something of the signed-in cashier's for the state part `owner`: `read(api, cashierId)`.
// None when no one is signed in, when the sign-in changed or the part went before the answer
// came (an answer for one sign-in is never shown to the next), or when the read raised: that is
// said in the log after `failure` and, while the part lives and the sign-in stands, handed to
// `failed`.
template <typename T, typename Owner, typename Read>
QCoro::Task<std::optional<T>> readForCashier(Owner* owner, PosState& state, Read read, QString failure,
                                             std::function<void(const QString&)> failed = {})
{
    const Session::SignIn asked = state.session().signIn();
    const QString cashierId = asked.cashierId;
    if (cashierId.isEmpty())
        co_return std::nullopt;
    QPointer<Owner> self(owner);
    QString reason;
    try {
        T value = co_await read(state.api(), cashierId);
        // A sign-out or another sign-in since: even the same cashier's new sign-in reads afresh.
        if (!self || !state.session().isSignedIn(asked))
            co_return std::nullopt;
        co_return value;
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
    } catch (...) {
        reason = QStringLiteral("unknown error");
    }
    qCCritical(lcState).noquote() << failure + reason;
    if (self && failed && state.session().isSignedIn(asked))
        failed(reason);
    co_return std::nullopt;
}
