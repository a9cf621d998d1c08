#include "state/startup_load/startup_load.h"

#include "models/service_type.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "services/hub_connection.h"
#include "services/signalr_service.h"
#include "shell/connectivity_service.h"
#include "shell/log_categories.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/load_problems/load_problems.h"
#include "state/membership/membership.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pending_writes/sale_outbox.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/sale_completion/sale_completion.h"
#include "state/session/session.h"
#include "state/settings_load/settings_load.h"
#include "state/shifts/shifts.h"
#include "state/table_layout_store/table_layout_store.h"
#include "state/tables/tables.h"

#include <QPointer>
#include <algorithm>
#include <array>
#include <coroutine>
#include <utility>

namespace {
using Part = LoadProblems::Part;
// The parts read for the signed-in cashier; the rest are the tenant's and the branch's.
constexpr std::array kCashierParts{Part::activeShift, Part::closedShifts};
bool isCashierPart(Part part)
{
    return std::find(kCashierParts.begin(), kCashierParts.end(), part) != kCashierParts.end();
}

// After this share (in tenths) of the request limit a load that still waits says what for: a
// quick start shows the ring alone, a slow one is explained well before its reads give up.
constexpr int kSlowAfterTenths = 3;

// Reads under way at once. Over HTTP/1.1 Qt opens six connections to a host and queues the rest,
// and a queued request's time limit runs while it waits: with a back office that takes half the
// limit to answer, a read queued behind six others would give up just as its answer came. One
// connection stays for the requests beside the load (the permissions, a sale sent meanwhile).
constexpr int kReadsAtOnce = 5;

const QString kWaitTenders = QStringLiteral("startup_part_payment_methods");
const QString kWaitPromotions = QStringLiteral("startup_part_promotions");
const QString kWaitOpenOrder = QStringLiteral("startup_part_open_order");

bool isTimeout(const std::exception& error)
{
    if (const auto* network = dynamic_cast<const NetworkError*>(&error))
        return network->kind() == NetworkError::Kind::timeout;
    // A part that keeps its error as text (the floors) names the kind in it.
    return QString::fromUtf8(error.what()).contains(NetworkError::kindName(NetworkError::Kind::timeout));
}

// The hub link is one per process, whichever store first reaches the end of a load.
bool g_hubStarted = false;

QList<Category> branchCategories(const QList<Category>& all, int branch)
{
    QList<Category> kept;
    for (const Category& c : all)
        if (c.branchIds.isEmpty() || c.branchIds.contains(branch))
            kept.append(c);
    std::stable_sort(kept.begin(), kept.end(), [](const Category& a, const Category& b) {
        if (a.displayOrder != b.displayOrder)
            return a.displayOrder < b.displayOrder;
        return a.name < b.name; // character-code order
    });
    return kept;
}
} // namespace

StartupLoad::StartupLoad(PosState& state) : QObject(&state), m_state(state)
{
    connect(&state.loadProblems(), &LoadProblems::retryDue, this, [this] { _retryFailedParts(); });
    connect(&state.session(), &Session::signedOut, this, &StartupLoad::forgetCashierParts);
    m_slowTimer.setSingleShot(true);
    m_slowTimer.setTimerType(Qt::PreciseTimer); // said before the reads' own limit, never after
    connect(&m_slowTimer, &QTimer::timeout, this, [this] {
        m_slow = true;
        notify();
    });
}

QString StartupLoad::waitKey(LoadProblems::Part part)
{
    switch (part) {
    case Part::categories: return QStringLiteral("startup_part_categories");
    case Part::menu: return QStringLiteral("startup_part_menu");
    case Part::notePresets: return QStringLiteral("startup_part_note_presets");
    case Part::settings: return QStringLiteral("startup_part_settings");
    case Part::modifiers: return QStringLiteral("startup_part_modifiers");
    case Part::sizes: return QStringLiteral("startup_part_sizes");
    case Part::floors: return QStringLiteral("startup_part_floors");
    case Part::activeShift: return QStringLiteral("startup_part_active_shift");
    case Part::closedShifts: return QStringLiteral("startup_part_closed_shifts");
    }
    return {};
}

QStringList StartupLoad::unanswered() const
{
    // In the load's order. A part read since (by a retry), or forgotten with its cashier, is no
    // longer missing.
    QStringList keys;
    for (const Part part : {Part::categories, Part::menu, Part::notePresets, Part::settings, Part::modifiers,
                            Part::sizes, Part::floors, Part::activeShift, Part::closedShifts})
        if (m_unanswered.contains(part) && m_state.loadProblems().hasFailed(part))
            keys << waitKey(part);
    return keys;
}

void StartupLoad::retry()
{
    if (m_loadRunning) {
        m_loadRerunRequested = true;
        notify();
        return;
    }
    loadInitialData(); // not awaited: the loading page shows it
}

// Suspends a read until fewer than kReadsAtOnce are under way; the read then holds a slot until
// it gives it back with _releaseReadSlot.
struct StartupLoad::ReadSlot {
    StartupLoad* load;
    bool await_ready() const noexcept { return load->m_readsUnderWay < kReadsAtOnce; }
    void await_suspend(std::coroutine_handle<> read) { load->m_readsWaiting.append(read); }
    void await_resume() const noexcept { ++load->m_readsUnderWay; }
};

void StartupLoad::_releaseReadSlot()
{
    --m_readsUnderWay;
    // The longest waiting read goes next, in the load's order.
    if (!m_readsWaiting.isEmpty())
        m_readsWaiting.takeFirst().resume();
}

void StartupLoad::_beginWait(const QString& key) { m_waiting.append(key); }

void StartupLoad::_endWait(const QString& key)
{
    m_waiting.removeOne(key);
    if (m_slow)
        notify();
}

// Suspends a caller until the running load (or the run after it) has ended.
struct StartupLoad::LoadWait {
    StartupLoad* load;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller) { load->m_loadWaiting.append(caller); }
    void await_resume() const noexcept { }
};

QCoro::Task<bool> StartupLoad::loadInitialData()
{
    // One load at a time: a request made while one runs is served by one further run after it.
    const int target = m_loadGeneration + 1;
    if (m_loadRunning)
        m_loadRerunRequested = true;
    else
        _loadWithPendingRerun();
    while (m_loadFinishedGeneration < target)
        co_await LoadWait{this};
    co_return m_loadResults.value(target, false);
}

QCoro::Task<bool> StartupLoad::_loadWithPendingRerun()
{
    QPointer<StartupLoad> self(this);
    m_loadRunning = true;
    bool result = false;
    do {
        m_loadRerunRequested = false;
        const int generation = ++m_loadGeneration;
        result = co_await _runInitialLoad();
        if (!self)
            co_return false;
        m_loadResults.insert(generation, result);
        m_loadResults.remove(generation - 8);
        m_loadFinishedGeneration = generation;
        // Wake the callers; one asking anew meanwhile queues for the next run.
        const QList<std::coroutine_handle<>> waiting = std::exchange(m_loadWaiting, {});
        for (std::coroutine_handle<> caller : waiting)
            caller.resume();
        if (!self)
            co_return false;
    } while (m_loadRerunRequested);
    m_loadRunning = false;
    co_return result;
}

QCoro::Task<bool> StartupLoad::_runInitialLoad()
{
    QPointer<StartupLoad> self(this);
    m_state.isLoading = true;
    notify();

    co_await m_state.settingsLoad().loadConfigSettings();
    if (!self)
        co_return false;
    if (m_state.session().clientCode.isEmpty()) {
        m_state.isLoading = false;
        notify();
        co_return false;
    }

    // Each part on its own: one that fails is said and read again later, and the load goes on,
    // so the open shift, the open order, the held sales and the hub never wait on the menu. The
    // parts that need no other's answer are asked for together: a slow back office then costs
    // about one answer's wait per step, not one per part. A network failure stops what is not
    // yet asked (the rest would fail the same way, each after its own time-out): the terminal
    // shows it is offline, and they are read again when it is back.
    Run run;
    m_waiting.clear();
    m_slow = false;
    m_slowTimer.start(std::max(1, m_state.api().timeouts().requestMs * kSlowAfterTenths / 10));
    const QList<QList<Part>> chains{{Part::categories},  {Part::menu, Part::sizes}, {Part::notePresets},
                                    {Part::settings},    {Part::modifiers},         {Part::floors},
                                    {Part::activeShift}, {Part::closedShifts}};
    std::vector<QCoro::Task<void>> reads;
    for (qsizetype i = 0; i < chains.size(); ++i) {
        reads.push_back(_readChain(chains[i], &run));
        if (chains[i].first() == Part::notePresets)
            reads.push_back(_readTenders()); // never raises
    }
    reads.push_back(_readStartupPromotions()); // never raises
    for (auto& read : reads)
        co_await read;
    if (!self)
        co_return false;

    // Until the counter's open order is read, a new order there reads it first: offline, it is
    // not read here at all, and a create whose answer a restart lost may have made it.
    m_state.order().markCounterUnread();
    if (!run.offline) {
        // The open order is priced with the settings and found on the tables read above.
        co_await _readOpenOrder();
        if (!self)
            co_return false;
    }
    m_slowTimer.stop();
    m_slow = false;
    m_waiting.clear();

    // The hub and the held sales retry on their own: started whatever failed above.
    _initSignalRListener();
    // Sales held from before a restart go out now that the back office is known.
    PendingWrites& pending = m_state.pendingWrites();
    if (!pending.heldSales().isEmpty())
        m_state.saleCompletion().resendHeldSales(); // not awaited: retries on its own timer
    // So do card movements and order writes whose outcome was not known: each is read back,
    // never sent again.
    if (!pending.heldMovements().isEmpty())
        m_state.membership().settleHeldMovements(); // not awaited: retries on its own timer
    if (!pending.unsettledWrites().isEmpty())
        m_state.pendingWrites().settled(); // not awaited: retries on its own timer
    m_state.isLoading = false;
    notify();
    co_return run.everyPartRead && !run.offline;
}

QCoro::Task<void> StartupLoad::_readChain(QList<LoadProblems::Part> parts, Run* run)
{
    QPointer<StartupLoad> self(this);
    for (const Part part : parts) {
        if (run->offline) {
            m_state.loadProblems().partFailed(part, QString(), LoadProblems::Said::quietly);
            continue;
        }
        const QString key = waitKey(part);
        _beginWait(key);
        co_await ReadSlot{this};
        const PartOutcome outcome = co_await _readPart(part);
        if (!self)
            co_return;
        _releaseReadSlot();
        _endWait(key);
        if (outcome == PartOutcome::unanswered && !m_unanswered.contains(part))
            m_unanswered.append(part);
        run->everyPartRead = run->everyPartRead && outcome == PartOutcome::read;
        if (outcome == PartOutcome::offline || outcome == PartOutcome::unanswered)
            run->offline = true;
    }
}

QCoro::Task<void> StartupLoad::_readTenders()
{
    QPointer<StartupLoad> self(this);
    _beginWait(kWaitTenders);
    co_await ReadSlot{this};
    co_await m_state.catalogue().refreshPaymentMethods(); // never raises
    if (!self)
        co_return;
    _releaseReadSlot();
    _endWait(kWaitTenders);
}

QCoro::Task<void> StartupLoad::_readStartupPromotions()
{
    QPointer<StartupLoad> self(this);
    _beginWait(kWaitPromotions);
    co_await ReadSlot{this};
    co_await _readPromotions(true);
    if (!self)
        co_return;
    _releaseReadSlot();
    _endWait(kWaitPromotions);
}

QCoro::Task<void> StartupLoad::_readOpenOrder()
{
    QPointer<StartupLoad> self(this);
    _beginWait(kWaitOpenOrder);
    try {
        if (m_state.order().items().isEmpty()) {
            if (m_state.order().serviceType() == ServiceType::dineIn && m_state.tables().selectedTable())
                co_await m_state.tables().selectTable(*m_state.tables().selectedTable(), std::nullopt);
            else
                co_await m_state.order().loadPendingOrderForServiceType(m_state.order().serviceType());
        }
    } catch (const std::exception& error) {
        if (self)
            qCDebug(lcState).noquote() << QStringLiteral("Error loading initial data: ")
                    + QString::fromUtf8(error.what());
    }
    if (self)
        _endWait(kWaitOpenOrder);
}

QCoro::Task<StartupLoad::PartOutcome> StartupLoad::_readPart(LoadProblems::Part part)
{
    QPointer<StartupLoad> self(this);
    const Session::SignIn askedFor = m_state.session().signIn();
    std::optional<QString> failure;
    bool network = false;
    bool timedOut = false;
    try {
        co_await _loadPart(part, askedFor);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        network = m_state.api().isNetworkFailure(error);
        timedOut = isTimeout(error);
    }
    if (!self)
        co_return PartOutcome::failed;
    if (failure)
        qCDebug(lcState).noquote() << QStringLiteral("Error loading initial data: ") + *failure;
    if (network)
        ConnectivityService::instance()->markOffline();
    // Whatever came for a cashier who has signed out is theirs alone: the next sign-in's load
    // reads its own, and a failure here is no reason to read again for them.
    if (isCashierPart(part) && !m_state.session().isSignedIn(askedFor)) {
        qCInfo(lcState).noquote() << QStringLiteral("A shift read for a cashier who has signed out was dropped");
        co_return network ? PartOutcome::offline : PartOutcome::dropped;
    }
    // Answered now, or failing for another cause (which is said), it is no longer unanswered.
    if (!timedOut)
        m_unanswered.removeAll(part);
    if (!failure) {
        m_state.loadProblems().partLoaded(part);
        co_return PartOutcome::read;
    }
    // Offline, the veil says it (and the loading page what went unanswered); a part that could
    // not be read for any other cause is said.
    m_state.loadProblems().partFailed(part, *failure, network ? LoadProblems::Said::quietly : LoadProblems::Said::once);
    if (timedOut)
        co_return PartOutcome::unanswered;
    co_return network ? PartOutcome::offline : PartOutcome::failed;
}

QCoro::Task<void> StartupLoad::_loadPart(LoadProblems::Part part, Session::SignIn askedFor)
{
    QPointer<StartupLoad> self(this);
    switch (part) {
    case Part::categories: {
        const int branch = m_state.branchNumber();
        const QList<Category> allCategories = co_await m_state.api().fetchCategories();
        if (!self)
            co_return;
        m_state.catalogue().categories = branchCategories(allCategories, branch);
        if (m_state.catalogue().selectedCategoryId != 0
            && std::none_of(m_state.catalogue().categories.begin(), m_state.catalogue().categories.end(),
                            [this](const Category& c) { return c.id == m_state.catalogue().selectedCategoryId; }))
            m_state.catalogue().selectedCategoryId = 0;
        break;
    }
    case Part::menu: {
        const QList<Product> products = co_await m_state.api().fetchMenuProducts();
        if (!self)
            co_return;
        m_state.catalogue().products = products;
        break;
    }
    case Part::notePresets: {
        const QList<NotePreset> presets = co_await m_state.api().fetchNotePresets();
        if (!self)
            co_return;
        m_state.catalogue().notePresets = presets;
        break;
    }
    case Part::settings: {
        const std::optional<PosState::Json> settings = co_await m_state.api().fetchSystemSettings();
        if (!self)
            co_return;
        co_await m_state.settingsLoad().applySystemSettings(settings);
        break;
    }
    case Part::modifiers: {
        const QList<ProductModifierGroup> groups = co_await m_state.api().fetchModifierGroups();
        if (!self)
            co_return;
        m_state.catalogue().modifierGroups = groups;
        break;
    }
    case Part::sizes: co_await _loadEverySize(); break;
    case Part::floors: {
        m_state.tableLayouts().tableLayouts.clear();
        co_await m_state.tables().refreshTables(false); // never raises: it keeps its error
        if (!self)
            co_return;
        if (m_state.tables().tablesError())
            throw std::runtime_error(m_state.tables().tablesError()->toStdString());
        break;
    }
    case Part::activeShift: {
        const std::optional<Shift> shift = co_await m_state.api().fetchActiveShift(askedFor.cashierId);
        if (!self || !m_state.session().isSignedIn(askedFor))
            co_return;
        m_state.shifts().activeShift = shift;
        break;
    }
    case Part::closedShifts: {
        const QList<Shift> closed = co_await m_state.api().fetchClosedShifts(askedFor.cashierId);
        if (!self || !m_state.session().isSignedIn(askedFor))
            co_return;
        m_state.shifts().closedShifts = closed;
        break;
    }
    }
}

QCoro::Task<void> StartupLoad::_retryFailedParts()
{
    // A full load reads every part itself; the parts that still fail after it are read later
    // (noting a failed part again asks for its retry, and says nothing more).
    if (m_loadRunning) {
        const QMap<LoadProblems::Part, QString> failed = m_state.loadProblems().failedParts();
        if (!failed.isEmpty())
            m_state.loadProblems().partFailed(failed.firstKey(), failed.first());
        co_return;
    }
    QPointer<StartupLoad> self(this);
    const QList<Part> parts = m_state.loadProblems().failedParts().keys();
    for (const Part part : parts) {
        // One forgotten meanwhile (its cashier signed out) or read by a load is not read again.
        if (!m_state.loadProblems().hasFailed(part))
            continue;
        const PartOutcome outcome = co_await _readPart(part);
        if (!self)
            co_return;
        if (outcome == PartOutcome::offline || outcome == PartOutcome::unanswered)
            break;
        // Sizes follow the products they belong to.
        if (outcome == PartOutcome::read && part == Part::menu && !parts.contains(Part::sizes)) {
            co_await _readPart(Part::sizes);
            if (!self)
                co_return;
        }
    }
    notify();
}

void StartupLoad::forgetCashierParts()
{
    // Forgotten as if read: nothing is said, and the retry stops when no other part waits.
    for (const Part part : kCashierParts)
        m_state.loadProblems().partLoaded(part);
}

void StartupLoad::_initSignalRListener()
{
    if (signalRListenerStarted)
        return;
    signalRListenerStarted = true;
    SignalRService* hub = SignalRService::instance();
    _pointHubAtClient();
    if (!g_hubStarted) {
        g_hubStarted = true;
        hub->initAndConnect(); // not awaited
    }
    // The tables are the context: a store that goes takes its connection with it.
    connect(hub, &SignalRService::orderUpdated, &m_state.tables(), &Tables::handleRemoteOrderUpdate);
}

void StartupLoad::_pointHubAtClient()
{
    // The process has one hub link; it follows the client of the store that last joined it. A
    // store that is gone leaves its last address and branch behind.
    const QPointer<ApiService> client(&m_state.api());
    SignalRService::instance()->setSources(
        [client, last = QString()]() mutable {
            if (client)
                last = client->baseUrl();
            return last;
        },
        [client, last = std::optional<QString>()]() mutable {
            if (client)
                last = client->branchId();
            return last;
        });
}

bool StartupLoad::isHubStartedInProcess() { return g_hubStarted; }

void StartupLoad::rejoinHub()
{
    // The link follows the tenant and branch: a started one reconnects and joins the new group.
    if (g_hubStarted) {
        _pointHubAtClient();
        SignalRService::instance()->rejoinBranchGroup();
    }
}

QCoro::Task<void> StartupLoad::refreshMenuData()
{
    QPointer<StartupLoad> self(this);
    try {
        const QList<Category> allCategories = co_await m_state.api().fetchCategories();
        if (!self)
            co_return;
        m_state.catalogue().categories = branchCategories(allCategories, m_state.branchNumber());
        if (m_state.catalogue().selectedCategoryId != 0
            && std::none_of(m_state.catalogue().categories.begin(), m_state.catalogue().categories.end(),
                            [this](const Category& c) { return c.id == m_state.catalogue().selectedCategoryId; }))
            m_state.catalogue().selectedCategoryId = 0;
        m_state.catalogue().products = co_await m_state.api().fetchMenuProducts();
        if (!self)
            co_return;
        m_state.catalogue().notePresets = co_await m_state.api().fetchNotePresets();
        if (!self)
            co_return;
        co_await m_state.catalogue().refreshPaymentMethods();
        if (!self)
            co_return;
        m_state.catalogue().productSizes.clear();
        m_state.catalogue().productIdsWithSizes.clear();
        const QList<ProductSize> sizes = co_await m_state.api().fetchAllSizes();
        if (!self)
            co_return;
        for (const ProductSize& size : sizes) {
            m_state.catalogue().productSizes.append(size);
            m_state.catalogue().productIdsWithSizes.insert(size.productId);
        }
    } catch (const std::exception& error) {
        if (self)
            qCDebug(lcState).noquote() << QStringLiteral("Error refreshing menu data: ")
                    + QString::fromUtf8(error.what());
        co_return;
    }
    const bool alive = co_await _readPromotions(false);
    if (!alive || !self)
        co_return;
    notify();
}

QCoro::Task<bool> StartupLoad::_readPromotions(bool atStartup)
{
    QPointer<StartupLoad> self(this);
    try {
        const QList<HappyHourPromotion> list = co_await m_state.api().fetchPromotions();
        if (!self)
            co_return false;
        m_state.catalogue().promotions = list;
        qCDebug(lcState).noquote() << QStringLiteral("Successfully %1 %2 promotions.")
                                          .arg(atStartup ? QStringLiteral("fetched") : QStringLiteral("refreshed"))
                                          .arg(list.size());
    } catch (const std::exception& error) {
        if (!self)
            co_return false;
        qCDebug(lcState).noquote() << QStringLiteral("Error %1 promotions: ")
                                          .arg(atStartup ? QStringLiteral("fetching") : QStringLiteral("refreshing"))
                + QString::fromUtf8(error.what());
        // A start-up with no promotions read sells at list price; a refresh keeps those shown.
        if (atStartup)
            m_state.catalogue().promotions.clear();
    }
    co_return true;
}

QCoro::Task<void> StartupLoad::_loadEverySize()
{
    // One list of every size, grouped under the menu's products in the menu's order: the same
    // record the per-product reads give, for one request instead of one per product.
    QPointer<StartupLoad> self(this);
    const QList<Product> menu = m_state.catalogue().products;
    m_state.catalogue().productSizes.clear();
    m_state.catalogue().productIdsWithSizes.clear();

    // A network failure fails the step like any other read; only a refused list (an older back
    // office) falls back to asking product by product.
    const std::optional<QList<ProductSize>> everySize = co_await m_state.api().fetchAllSizesOrNone();
    if (!self)
        co_return;

    QList<QList<ProductSize>> answers;
    answers.reserve(menu.size());
    if (everySize) {
        QHash<int, QList<ProductSize>> byProduct;
        for (const ProductSize& size : std::as_const(*everySize))
            byProduct[size.productId].append(size);
        for (const Product& p : menu)
            answers.append(byProduct.value(p.id));
    } else {
        // A few at a time: every request of a large menu at once starves the rest of the load.
        constexpr qsizetype window = 4;
        std::optional<std::string> failure;
        for (qsizetype start = 0; start < menu.size(); start += window) {
            std::vector<QCoro::Task<QList<ProductSize>>> requests;
            for (qsizetype i = start; i < std::min(menu.size(), start + window); ++i)
                requests.push_back(m_state.api().fetchSizesForProduct(menu[i].id));
            for (auto& request : requests) {
                try {
                    answers.append(co_await request);
                } catch (const std::exception& error) {
                    answers.append(QList<ProductSize>());
                    if (!failure)
                        failure = error.what();
                }
            }
            if (!self)
                co_return;
        }
        // The step fails when any request failed, after all ended.
        if (failure)
            throw std::runtime_error(*failure);
    }
    for (qsizetype i = 0; i < menu.size(); ++i) {
        if (answers[i].isEmpty())
            continue;
        m_state.catalogue().productSizes.append(answers[i]);
        m_state.catalogue().productIdsWithSizes.insert(menu[i].id);
    }
}

QCoro::Task<ActionResult> StartupLoad::saveConfigAndReload(QString apiBaseUrl, bool autoPrint, QString bluetoothDevice,
                                                           StoredWord<PrinterKind> connectionType, QString ipAddress,
                                                           QString printerName, int port, QString usbDevice,
                                                           int paperWidth, QString printerServiceUrl,
                                                           QString scannerConnectionType)
{
    const QString previousUrl = m_state.api().baseUrl();
    const ActionResult stored = m_state.settingsLoad().storeConfigSettings(
        apiBaseUrl, autoPrint, bluetoothDevice, connectionType, ipAddress, printerName, port, usbDevice, paperWidth,
        printerServiceUrl, scannerConnectionType);
    if (!stored.ok)
        co_return stored;
    QPointer<StartupLoad> self(this);
    const bool loaded = co_await loadInitialData();
    if (!self)
        co_return ActionResult::failure(QString());
    if (m_state.api().baseUrl() != previousUrl)
        rejoinHub();
    co_return loaded ? ActionResult::success() : ActionResult::failure(QString());
}
