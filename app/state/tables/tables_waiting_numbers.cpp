#include "state/tables/tables.h"

#include "l10n/app_localizations.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/terminal_settings/terminal_settings.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace {
// Looked up when used: the settings table is not there while statics are being made.
QString dateKey() { return TerminalSettings::keyOf(TerminalSettings::Pref::waitingNumberDate); }
QString seqKey() { return TerminalSettings::keyOf(TerminalSettings::Pref::waitingNumberSeq); }
QString mapKey() { return TerminalSettings::keyOf(TerminalSettings::Pref::orderWaitingNumbersMap); }
// Orders further back than this lose their number when the map is saved.
constexpr qsizetype keptOrderNumbers = 200;

QString numberText(int seq) { return QString::number(seq).rightJustified(3, QLatin1Char('0')); }

// The day and sequence under the branch key first, then the plain key, in one write.
void storeWaitingDay(PreferenceStore& prefs, const QString& suffix, const QString& date, int seq)
{
    prefs.apply({{dateKey() + suffix, PreferenceValue(date)},
                 {seqKey() + suffix, PreferenceValue(qint64(seq))},
                 {dateKey(), PreferenceValue(date)},
                 {seqKey(), PreferenceValue(qint64(seq))}});
}

// Only a local record failed: the number is on its documents and the sale or send goes on. A
// draw and its order's pair fail together, so the notice already on screen is not stacked again.
void sayWaitingNumbersNotStored(const QString& why)
{
    qCWarning(lcState).noquote() << QStringLiteral("Waiting number not stored: ") + why;
    const QString notice = ::tr(QStringLiteral("waiting_number_not_stored"));
    for (const Toast& shown : ToastService::instance()->activeToasts()) {
        if (!shown.leaving && shown.message == notice)
            return;
    }
    ToastService::warning(notice);
}
} // namespace

QString Tables::todayDateText() { return DateHelper::getNowInTz7().date().toString(QStringLiteral("yyyy-MM-dd")); }

QString Tables::issueWaitingNumber(QString* notStored)
{
    // Read, count and store with no suspension in between: two issues started together must
    // never both start from the same stored sequence and hand out the same number.
    PreferenceStore& prefs = m_state.preferences();
    prefs.open();
    const QString today = todayDateText();
    const QString suffix = m_state.branchSuffix();
    const QString storedDate = prefs.getBranchText(dateKey(), suffix).value_or(m_waitingNumberDate);
    const qint64 storedSeq = prefs.getBranchInt(seqKey(), suffix).value_or(m_waitingNumberSeq);

    if (storedDate == today) {
        m_waitingNumberDate = storedDate;
        m_waitingNumberSeq = int(storedSeq) + 1;
    } else {
        m_waitingNumberDate = today;
        m_waitingNumberSeq = 1;
    }
    const QString number = numberText(m_waitingNumberSeq);
    // A failed write leaves the new values in the fields: the next number of this session still
    // follows this one.
    try {
        storeWaitingDay(prefs, suffix, m_waitingNumberDate, m_waitingNumberSeq);
    } catch (const PreferenceError& error) {
        *notStored = error.text();
    }
    notify();
    return number;
}

QCoro::Task<QString> Tables::getNextWaitingNumber()
{
    QString notStored;
    const QString number = issueWaitingNumber(&notStored);
    if (!notStored.isEmpty())
        throw PreferenceError(notStored);
    co_return number;
}

QCoro::Task<QString> Tables::drawWaitingNumber()
{
    QString notStored;
    const QString number = issueWaitingNumber(&notStored);
    if (!notStored.isEmpty())
        sayWaitingNumbersNotStored(notStored);
    co_return number;
}

void Tables::takeSettings(Settings settings)
{
    if (settings.waitingNumbers) {
        Settings::WaitingNumbers& stored = *settings.waitingNumbers;
        if (!m_waitingNumberDate.isEmpty() && m_waitingNumberDate == todayDateText()) {
            m_waitingNumberSeq = std::max(m_waitingNumberSeq, stored.seq);
        } else {
            m_waitingNumberDate = stored.date;
            m_waitingNumberSeq = stored.seq;
        }
        if (stored.orders)
            m_orderWaitingNumbers = std::move(*stored.orders);
    }
    if (settings.dineInWebOrderBaseUrl)
        m_dineInWebOrderBaseUrl = std::move(*settings.dineInWebOrderBaseUrl);
}

QString Tables::getCurrentWaitingNumber() const
{
    if (m_waitingNumberDate == todayDateText() && m_waitingNumberSeq > 0)
        return numberText(m_waitingNumberSeq);
    return QStringLiteral("001");
}

QCoro::Task<void> Tables::resetWaitingNumber()
{
    PreferenceStore& prefs = m_state.preferences();
    prefs.open();
    m_waitingNumberDate = todayDateText();
    m_waitingNumberSeq = 0;
    // The order map stays: orders that took a number keep it.
    storeWaitingDay(prefs, m_state.branchSuffix(), m_waitingNumberDate, m_waitingNumberSeq);
    notify();
    co_return;
}

QCoro::Task<bool> Tables::associateOrderWithWaitingNumber(int orderId, QString number)
{
    m_orderWaitingNumbers.insert(orderId, number);
    try {
        PreferenceStore& prefs = m_state.preferences();
        prefs.open();
        m_orderWaitingNumbers.keepNewest(keptOrderNumbers);
        Json map = Json::object();
        for (const auto& [id, text] : m_orderWaitingNumbers)
            map[std::to_string(id)] = text.toStdString();
        const QString encoded = QString::fromStdString(map.dump());
        prefs.apply(
            {{mapKey() + m_state.branchSuffix(), PreferenceValue(encoded)}, {mapKey(), PreferenceValue(encoded)}});
    } catch (const std::exception& error) {
        // The number stays remembered in memory for this session.
        sayWaitingNumbersNotStored(QString::fromUtf8(error.what()));
        co_return false;
    }
    co_return true;
}
