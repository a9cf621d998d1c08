#pragma once

#include <QDateTime>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcorotask.h>

class PosState;

// A catalogue save (a category or an item, created or updated) whose answer was lost, cut or
// late may have been stored all the same. Before Save is offered again the back office is read
// back, so that a second press never stores a second copy: found holding every value sent, the
// save is done; absent once a late request can no longer land, it was not stored; anything else
// (the read-back failed, or the save may still land) stays open and is read again soon, so that a
// late landing is told within a second or so of it.
namespace CatalogueWriteCheck {

// One read-back: the id of the record that holds the save, none when the back office holds no
// such record. It raises when the back office cannot be read.
using ReadBack = std::function<QCoro::Task<std::optional<int>>()>;

// Who waits for the outcome: told each open read-back's line in the cashier's language, and
// asked before each next read-back whether anybody still waits (without an asker, always).
struct Watcher {
    std::function<void(const QString&)> tell;
    std::function<bool()> wanted;
};

struct Finding {
    enum class Kind { stored, notStored, left } kind = Kind::left; // left: nobody waits any more
    int id = 0;                                                    // the stored record's
};

// Whether a failed save may have been stored: anything but a refusal or a request that never
// reached the back office.
bool mayHaveLanded(const std::exception& error);
// A failed save as the cashier is told it: a refusal as the client raised it, a failure of the
// exchange in the cashier's language (never "TimeoutError: …").
QString failureText(const std::exception& error);
// From when a save that failed with `error` can no longer land unseen: a request the back office
// may still be working on (a time-out) once the pending writes' window from `sentAt` has passed;
// one whose exchange broke off (a reset or closed connection, a broken answer) after the short
// grace order writes are given, counted from now.
QDateTime settledAfter(PosState& state, const QDateTime& sentAt, const std::exception& error);
// Reads back at once, then every second or so, until the save is found, or proven absent by a
// read-back made after `settledAfter`, or nobody waits any more.
QCoro::Task<Finding> settle(PosState& state, QDateTime settledAfter, ReadBack readBack, Watcher watcher);

} // namespace CatalogueWriteCheck
