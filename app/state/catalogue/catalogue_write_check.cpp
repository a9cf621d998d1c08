#include "state/catalogue/catalogue_write_check.h"

#include "l10n/app_localizations.h"
#include "services/api_error.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"

#include <algorithm>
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

QDateTime settledAfter(PosState& state, const QDateTime& sentAt, const std::exception& error)
{
    const PendingWrites& writes = state.pendingWrites();
    if (mayLandLater(error))
        return sentAt.addMSecs(writes.window());
    return DateHelper::nowUtc().addMSecs(writes.brokenOffGrace());
}

QCoro::Task<Finding> settle(PosState& state, QDateTime settledAfter, ReadBack readBack, Watcher watcher)
{
    // A read-back a second: a late landing is seen about that soon, at the cost of one small read
    // a second while a save is in doubt, which is rare.
    constexpr qint64 kPaceMs = 1000;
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
        const qint64 left = DateHelper::nowUtc().msecsTo(settledAfter);
        if (read && left < 0)
            co_return Finding{Finding::Kind::notStored, 0};
        if (!waited())
            co_return Finding{};
        if (watcher.tell)
            watcher.tell(
                ::tr(read ? QStringLiteral("catalogue_save_checking") : QStringLiteral("catalogue_save_check_failed")));
        // The read that settles it comes as soon as it can, not up to a pace later.
        const qint64 pause = left >= 0 ? std::min(kPaceMs, left + 20) : kPaceMs;
        co_await QCoro::sleepFor(std::chrono::milliseconds(pause));
        if (!waited())
            co_return Finding{};
    }
}

} // namespace CatalogueWriteCheck
