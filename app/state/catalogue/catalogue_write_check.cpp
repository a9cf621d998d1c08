#include "state/catalogue/catalogue_write_check.h"

#include "l10n/app_localizations.h"
#include "services/api_error.h"
#include "shell/log_categories.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"

#include <chrono>
#include <qcorotimer.h>

namespace CatalogueWriteCheck {

bool mayHaveLanded(const std::exception& error) { return !nothingApplied(error); }

QString failureText(const std::exception& error)
{
    if (dynamic_cast<const ApiError*>(&error))
        return QString::fromUtf8(error.what());
    const auto* network = dynamic_cast<const NetworkError*>(&error);
    if (network && network->unsent())
        return ::tr(QStringLiteral("connection_error_try_again"));
    return ::tr(QStringLiteral("catalogue_save_no_answer"));
}

QCoro::Task<Finding> settle(PosState& state, QDateTime sentAt, ReadBack readBack, Watcher watcher)
{
    const auto waited = [&watcher] { return !watcher.wanted || watcher.wanted(); };
    for (;;) {
        bool read = false;
        std::optional<int> found;
        try {
            found = co_await readBack();
            read = true;
        } catch (const std::exception& error) {
            qCWarning(lcState).noquote() << QStringLiteral("Catalogue save not read back: ")
                    + QString::fromUtf8(error.what());
        }
        if (found)
            co_return Finding{Finding::Kind::stored, *found};
        if (read && state.pendingWrites().windowPassed(sentAt))
            co_return Finding{Finding::Kind::notStored, 0};
        if (!waited())
            co_return Finding{};
        if (watcher.tell)
            watcher.tell(
                ::tr(read ? QStringLiteral("catalogue_save_checking") : QStringLiteral("catalogue_save_check_failed")));
        co_await QCoro::sleepFor(std::chrono::milliseconds(state.pendingWrites().settleInterval()));
        if (!waited())
            co_return Finding{};
    }
}

} // namespace CatalogueWriteCheck
