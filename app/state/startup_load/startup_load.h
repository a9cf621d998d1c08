#pragma once

#include "models/printer_kind.h"
#include "models/stored_word.h"
#include "state/action_result.h"
#include "state/load_problems/load_problems.h"
#include "state/session/session.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <coroutine>
#include <qcorotask.h>

class PosState;

// The start-up load and the reloads of the back office's data: each part read on its own (a
// failed one noted in the store's loadProblems() and read again later), the parts that need no
// other's answer side by side, then the open order, the hub link and the held sales. Loads run one
// at a time; the store's isLoading says one runs. A load that waits long says what it waits for,
// and one whose parts did not answer within the request limit says which.
class StartupLoad : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartupLoad)
public:
    explicit StartupLoad(PosState& state);

    // The full load; false when no client code is stored or a part failed. Asked for while a
    // load runs, it waits for that one, runs once more after it and answers its own result
    // (several such requests share that one further run).
    QCoro::Task<bool> loadInitialData();
    QCoro::Task<void> refreshMenuData(); // never raises
    bool isLoadRunning() const { return m_loadRunning; }

    // Whether this process has started the order hub link (once, at the end of a first load).
    static bool isHubStartedInProcess();
    // A started hub link reconnects and joins the group of the branch bound now.
    void rejoinHub();

    // The hidden configuration dialog's save: the settings part stores the values and points the
    // back-office client at the address, then a full load; a changed address rejoins the hub. An
    // empty address is refused with an error text and nothing is stored or loaded.
    QCoro::Task<ActionResult> saveConfigAndReload(QString apiBaseUrl, bool autoPrint, QString bluetoothDevice,
                                                  StoredWord<PrinterKind> connectionType, QString ipAddress,
                                                  QString printerName, int port, QString usbDevice, int paperWidth,
                                                  QString printerServiceUrl, QString scannerConnectionType);
    bool signalRListenerStarted = false; // for this store; the hub itself starts once per process

    // The signed-in cashier's own parts (the open and the closed shifts) that failed are
    // forgotten and no longer read again: a sign-out leaves them to the next sign-in's load.
    void forgetCashierParts();

    // What a running load still waits for (translation keys, in the order asked), once it has
    // waited past a short share of the request limit; empty while it is quick or none runs.
    QStringList slowWaits() const { return m_slow ? m_waiting : QStringList(); }
    bool isSlow() const { return m_slow; }
    // The parts that the last full load got no answer for within the request limit and that have
    // not been read since (translation keys). While any is left the terminal lacks what it sells
    // with: the root view keeps the loading page, with a Retry.
    QStringList unanswered() const;
    bool isStalled() const { return !unanswered().isEmpty(); }
    // The loading page's Retry: a load now, or once more right after the running one.
    void retry();
    bool isRetryQueued() const { return m_loadRunning && m_loadRerunRequested; }
    // The translation key that names a part of the load to the cashier.
    static QString waitKey(LoadProblems::Part part);

    void notify() { emit changed(); }

signals:
    void changed();

private:
    QCoro::Task<bool> _loadWithPendingRerun();
    QCoro::Task<bool> _runInitialLoad();
    // A part read, its failure noted in loadProblems() and logged, never raised. A cashier's own
    // part whose answer (or failure) comes after that cashier's sign-in ended is dropped: neither
    // written nor noted.
    // `unanswered`: no answer within the request limit (a network failure too).
    enum class PartOutcome { read, failed, offline, unanswered, dropped };
    // One full load's shared outcome, written by the reads that run side by side.
    struct Run {
        bool everyPartRead = true;
        bool offline = false;
    };
    // Reads `parts` one after the other (each needs the one before), unless the run went offline.
    QCoro::Task<void> _readChain(QList<LoadProblems::Part> parts, Run* run);
    QCoro::Task<void> _readTenders();
    QCoro::Task<void> _readStartupPromotions();
    QCoro::Task<void> _readOpenOrder();
    void _beginWait(const QString& key);
    void _endWait(const QString& key);
    // At most a few reads under way at once (see the source); a read waits for a free one.
    struct ReadSlot;
    void _releaseReadSlot();
    QCoro::Task<PartOutcome> _readPart(LoadProblems::Part part);
    // Reads the promotions into the catalogue; false when the store went away meanwhile.
    QCoro::Task<bool> _readPromotions(bool atStartup);
    // One part of the load: raises what its read raises. A cashier's own part is asked for
    // `askedFor` and written only while that sign-in lasts.
    QCoro::Task<void> _loadPart(LoadProblems::Part part, Session::SignIn askedFor);
    QCoro::Task<void> _loadEverySize(); // raises when the per-product fallback failed
    QCoro::Task<void> _retryFailedParts();
    void _initSignalRListener();
    void _pointHubAtClient();

    PosState& m_state;
    // Loads run one at a time; callers wait for the run (generation) that serves them.
    bool m_loadRunning = false;
    bool m_loadRerunRequested = false;
    int m_loadGeneration = 0;
    int m_loadFinishedGeneration = 0;
    QHash<int, bool> m_loadResults;
    struct LoadWait;
    QList<std::coroutine_handle<>> m_loadWaiting;
    // What the running load waits for, and whether it has waited long enough to say so.
    QStringList m_waiting;
    bool m_slow = false;
    QTimer m_slowTimer;
    QList<LoadProblems::Part> m_unanswered;
    int m_readsUnderWay = 0;
    QList<std::coroutine_handle<>> m_readsWaiting;
};
