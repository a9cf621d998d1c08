#pragma once

#include "state/load_problems.h"
#include "state/session.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <coroutine>
#include <qcorotask.h>

class PosState;

// The start-up load and the reloads of the back office's data: each part read on its own (a
// failed one noted in the store's loadProblems() and read again later), then the open order, the
// hub link and the held sales. Loads run one at a time; the store's isLoading says one runs.
class StartupLoad : public QObject {
    Q_OBJECT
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
    bool signalRListenerStarted = false; // for this store; the hub itself starts once per process

    // The signed-in cashier's own parts (the open and the closed shifts) that failed are
    // forgotten and no longer read again: a sign-out leaves them to the next sign-in's load.
    void forgetCashierParts();

    // Damaged local files found since the last look, set aside and said once.
    void reportSetAsideFiles();

    void notify() { emit changed(); }

signals:
    void changed();

private:
    QCoro::Task<bool> _loadWithPendingRerun();
    QCoro::Task<bool> _runInitialLoad();
    // A part read, its failure noted in loadProblems() and logged, never raised. A cashier's own
    // part whose answer (or failure) comes after that cashier's sign-in ended is dropped: neither
    // written nor noted.
    enum class PartOutcome { read, failed, offline, dropped };
    QCoro::Task<PartOutcome> _readPart(LoadProblems::Part part);
    // The promotions, then the open order of the table or service type when the cart is empty;
    // failures are console lines.
    QCoro::Task<void> _readPromotionsAndOpenOrder();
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
};
