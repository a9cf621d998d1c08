/*
 * Works out which membership card movements belong to one shift's drawer. Movements made on this
 * terminal while a shift is open are noted as a JSON list in a terminal setting. When a shift's
 * figures are needed, the whole ledger is fetched and a row is claimed either by the cashier named
 * on it or by a matching note. The claimed rows are what the membership cash is computed from. A
 * note carries the id of the active shift, so it has to be made before that shift is closed.
 */
#include "state/shifts/shifts.h"

#include "models/json_read.h"
#include "models/membership_transaction.h"
#include "printing/close_shift_report_figures.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_service.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QPointer>
#include <cmath>

namespace {
using Json = nlohmann::ordered_json;
using Pref = TerminalSettings::Pref;

const QString kMovementsTag = QStringLiteral("[CloseShiftReport] ");
// Long enough for a reprint from the shift history; the list stays a few lines a day.
constexpr qint64 kKeptNotesSecs = 31LL * 24 * 3600;

// Half a cent of tolerance absorbs rounding in the doubles: 10.00 and 10.004 match, 10.00 and
// 10.01 do not. Shift and time are not compared here, so the caller must already have narrowed
// both sides to one shift.
bool sameMovement(const MembershipTransaction& row, const Shifts::NotedMovement& noted)
{
    return row.transactionType == noted.transactionType && std::abs(row.amount - noted.amount) < 0.005
        && row.paymentMethod.trimmed().compare(noted.paymentMethod.trimmed(), Qt::CaseInsensitive) == 0;
}

// The keys and the time format have to stay those notedFrom reads, or notes already stored are
// dropped at the next read.
Json toJson(const Shifts::NotedMovement& m)
{
    return Json{{"shiftId", m.shiftId},
                {"transactionType", toText(m.transactionType).toStdString()},
                {"amount", m.amount},
                {"paymentMethod", m.paymentMethod.toStdString()},
                {"at", m.at.toUTC().toString(Qt::ISODateWithMs).toStdString()}};
}

// A note that cannot be read is left out: it can only make the close count less of this
// terminal's own movements, never another till's.
std::optional<Shifts::NotedMovement> notedFrom(const Json& entry)
{
    if (!entry.is_object())
        return std::nullopt;
    const auto mode = JsonRead::Mode::lenient;
    Shifts::NotedMovement m;
    const std::optional<int> shiftId = JsonRead::whole(entry, {"shiftId"}, mode);
    const std::optional<MembershipTransactionType> type =
        fromText<MembershipTransactionType>(JsonRead::text(entry, {"transactionType"}, mode).value_or(QString()));
    const std::optional<double> amount = JsonRead::real(entry, {"amount"}, mode);
    const std::optional<QString> tender = JsonRead::text(entry, {"paymentMethod"}, mode);
    const std::optional<QString> at = JsonRead::text(entry, {"at"}, mode);
    // All five fields are required, since a note lacking one could not be matched to a ledger row
    // or to a shift.
    if (!shiftId || !type || !amount || !tender || !at)
        return std::nullopt;
    m.shiftId = *shiftId;
    m.transactionType = *type;
    m.amount = *amount;
    m.paymentMethod = *tender;
    // Text in another format gives an invalid time rather than an exception, hence the check that
    // follows.
    m.at = QDateTime::fromString(*at, Qt::ISODateWithMs).toUTC();
    if (!m.at.isValid())
        return std::nullopt;
    return m;
}
} // namespace

// The setting is read afresh at each call, so there is no copy in memory to keep in step with it.
// An empty setting is the normal start and is not logged.
QList<Shifts::NotedMovement> Shifts::notedMovements() const
{
    QList<NotedMovement> out;
    const QString text = m_state.settings().text(Pref::shiftCardMovements);
    if (text.isEmpty())
        return out;
    // Parsing without exceptions gives a discarded value for broken text, which is no array, so
    // one check covers both broken text and JSON of another shape.
    const Json list = Json::parse(text.toStdString(), nullptr, false);
    if (!list.is_array()) {
        LogService::warn(kMovementsTag + QStringLiteral("The card movements noted on this terminal cannot be read."));
        return out;
    }
    for (const Json& entry : list) {
        if (const std::optional<NotedMovement> m = notedFrom(entry))
            out.append(*m);
    }
    return out;
}

// The stored list is rewritten whole: the notes still kept, then the new one. A failed write is
// logged and not thrown, so the caller does not see the movement itself as failed.
void Shifts::noteCardMovement(MembershipTransactionType transactionType, double amount, const QString& paymentMethod)
{
    if (!activeShift) {
        LogService::info(kMovementsTag
                         + QStringLiteral("A %1 of %2 made without an open shift is not noted.")
                               .arg(toText(transactionType), QString::number(amount, 'g', 15)));
        return;
    }
    const QDateTime now = DateHelper::nowUtc();
    NotedMovement made;
    made.shiftId = activeShift->id;
    made.transactionType = transactionType;
    made.amount = amount;
    // A withdrawal is always paid out in cash, whatever the request named.
    const bool withdrawal = transactionType == MembershipTransactionType::withdraw;
    made.paymentMethod = withdrawal ? QStringLiteral("Cash") : paymentMethod;
    made.at = now;
    Json list = Json::array();
    for (const NotedMovement& kept : notedMovements()) {
        // Notes of the current shift stay whatever their age. One of another shift goes after 31
        // days, or 2,678,400 seconds: at 32 days it is 2,764,800 seconds old and is dropped.
        if (kept.shiftId == made.shiftId || kept.at.secsTo(now) < kKeptNotesSecs)
            list.push_back(toJson(kept));
    }
    list.push_back(toJson(made));
    try {
        m_state.settings().write(Pref::shiftCardMovements, QString::fromStdString(list.dump()));
    } catch (const std::exception& error) {
        LogService::error(kMovementsTag + QStringLiteral("A card movement made here could not be noted: ")
                          + QString::fromUtf8(error.what()));
    }
}

// Rows are claimed in two passes and returned in ledger order. Take one note of a 20.00 cash
// top-up and two such rows, one naming the cashier and one naming nobody: the first pass claims
// the named row and uses up the note, so the second finds none left and leaves the other row out.
QList<MembershipTransaction> Shifts::shiftMovements(const QList<MembershipTransaction>& ledger, const Shift& shift,
                                                    const QDateTime& now, const QString& cashierId,
                                                    const QList<NotedMovement>& noted)
{
    // The window is five minutes wider at both ends, limits included: a shift from 08:00 to 16:00
    // takes rows from 07:55 to 16:05. A shift still open ends at now.
    const QDateTime from = shift.startTime.addSecs(-300);
    const QDateTime to = shift.endTime.value_or(now).addSecs(300);
    QList<NotedMovement> unmatched;
    for (const NotedMovement& m : noted) {
        if (m.shiftId == shift.id)
            unmatched.append(m);
    }
    const auto inWindow = [&](const MembershipTransaction& row) {
        return row.createdAt && *row.createdAt >= from && *row.createdAt <= to;
    };
    // Erasing the note makes it count once, so two equal anonymous rows need two notes.
    const auto useNoteFor = [&unmatched](const MembershipTransaction& row) {
        const auto it = std::find_if(unmatched.begin(), unmatched.end(),
                                     [&row](const NotedMovement& m) { return sameMovement(row, m); });
        if (it == unmatched.end())
            return false;
        unmatched.erase(it);
        return true;
    };
    // A row naming this cashier is the movement the note stands for, wherever the ledger lists
    // it: it uses the note up first, so an anonymous twin of it is not taken for it as well.
    QList<bool> own(ledger.size(), false);
    for (qsizetype i = 0; i < ledger.size(); ++i) {
        const MembershipTransaction& row = ledger[i];
        const QString by = row.operationBy.value_or(QString()).trimmed();
        // A shift is one cashier's: whoever else made it made it into another drawer.
        if (inWindow(row) && !by.isEmpty() && !cashierId.isEmpty()
            && by.compare(cashierId.trimmed(), Qt::CaseInsensitive) == 0) {
            // The row is the cashier's with or without a note, so the result of the call is
            // ignored.
            own[i] = true;
            useNoteFor(row);
        }
    }
    // The back office names no one: only what this terminal made in the shift is its own, each
    // note still unused standing for one row.
    for (qsizetype i = 0; i < ledger.size(); ++i) {
        const MembershipTransaction& row = ledger[i];
        // useNoteFor has to come last: it uses up a note, which a row outside the window or naming
        // someone must not do.
        if (inWindow(row) && row.operationBy.value_or(QString()).trimmed().isEmpty() && useNoteFor(row))
            own[i] = true;
    }
    QList<MembershipTransaction> out;
    for (qsizetype i = 0; i < ledger.size(); ++i) {
        if (own[i])
            out.append(ledger[i]);
    }
    return out;
}

// A ledger that cannot be fetched gives an empty list instead of an exception, so callers carry on
// without card movements. The shift is taken by value because the coroutine can outlive the
// caller's copy.
QCoro::Task<QList<MembershipTransaction>> Shifts::readShiftMovements(Shift shift)
{
    QPointer<Shifts> self(this);
    ApiService& client = m_state.api();
    LogService::info(kMovementsTag + QStringLiteral("Calling ApiService.fetchAllMembershipCardTransactions()..."));
    QList<MembershipTransaction> ledger;
    try {
        ledger = co_await client.fetchAllMembershipCardTransactions();
        LogService::info(
            kMovementsTag
            + QStringLiteral("Successfully fetched %1 membership transactions from API.").arg(ledger.size()));
    } catch (const std::exception& error) {
        LogService::error(kMovementsTag + QStringLiteral("Failed to fetch membership transactions: ")
                          + QString::fromUtf8(error.what()));
        co_return QList<MembershipTransaction>();
    }
    if (!self)
        co_return QList<MembershipTransaction>();
    // Notes and cashier id are read after the wait, so a movement noted during the fetch is
    // counted too.
    QList<MembershipTransaction> own =
        shiftMovements(ledger, shift, DateHelper::getNowInTz7(), m_state.session().cashierId, notedMovements());
    LogService::info(
        kMovementsTag
        + QStringLiteral("%1 of them are this shift's (made by its cashier, or on this terminal).").arg(own.size()));
    co_return own;
}

// Only the shift, its movements and the time are filled in; the other inputs keep their defaults.
// Nothing after the wait touches this object, so no guard is needed.
QCoro::Task<double> Shifts::readMembershipCash(Shift shift)
{
    const QList<MembershipTransaction> own = co_await readShiftMovements(shift);
    CloseShiftFigures::Input input;
    input.shift = shift;
    input.transactions = own;
    input.now = DateHelper::getNowInTz7();
    co_return CloseShiftFigures::membershipCash(input);
}
