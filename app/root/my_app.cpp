#include "root/my_app.h"

#include "l10n/app_localizations.h"
#include "root/drawer_entries.h"
#include "root/first_paint_exit.h"
#include "screens/sale/pos_screen.h"
#include "screens/signin/client_code_screen.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/system_settings_detector.h"
#include "services/api_service.h"
#include "services/hub_connection.h" // SignalRService holds a QPointer to one
#include "services/shown_text.h"
#include "services/signalr_service.h"
#include "shell/connectivity_service.h"
#include "shell/toast_service.h"
#include "state/load_problems/load_problems.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/session/session.h"
#include "state/startup_load/startup_load.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/confirm_dialog.h"
#include "ui/connectivity_blocker_wrapper.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"
#include "ui/loading_page.h"
#include "ui/toast_layer.h"

#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Long enough to read a sentence and its reason.
constexpr int kProblemNoticeMs = 8000;
} // namespace

MyApp::MyApp(PosState* state, QWidget* parent)
    : QWidget(parent), m_state(state ? state : new PosState), m_layers(new LayerStack(this))
{
    setObjectName(QStringLiteral("myApp"));
    registerDrawerEntries();
    m_state->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_layers);
    m_toasts = new ToastLayer(m_layers);
    watchReachability();
    m_layers->setVeil(new ConnectivityBlockerWrapper(ConnectivityService::instance()));
    connect(m_state, &PosState::changed, this, &MyApp::rebuild);
    connect(&m_state->saleCompletion(), &SaleCompletion::unprintedSaleFound, this, [this] {
        if (m_page == FirstPage::sale)
            sayUnprintedSales();
    });
    rebuild();
}

MyApp::~MyApp() = default;

void MyApp::watchReachability()
{
    ConnectivityService* watch = ConnectivityService::instance();
    // Every network-level failure of a back-office call or of the hub blocks the terminal at once.
    connect(&m_state->api(), &ApiService::networkFailure, watch, &ConnectivityService::markOffline);
    connect(SignalRService::instance(), &SignalRService::networkFailure, watch, &ConnectivityService::markOffline,
            Qt::UniqueConnection);
    // The probe follows the client's address; once the store is gone, its last one.
    const QPointer<ApiService> client(&m_state->api());
    watch->setBaseUrlProvider([client, last = QString()]() mutable {
        if (client)
            last = client->baseUrl();
        return last;
    });
}

void MyApp::rebuild()
{
    const bool dark = m_state->settings().isDarkMode;
    if (m_dark != dark) {
        m_dark = dark;
        const AppTheme& theme = AppTheme::forMode(dark);
        setPalette(Look::palette(theme));
        // One sheet for the whole application: every widget repolishes once.
        Look::use(theme);
    }

    m_locale = AppFrame::resolveLocale(AppLocalizations::normalizeLanguageCode(m_state->settings().selectedLanguage));
    QLocale::setDefault(QLocale(m_locale));

    // What the load could not read and the damaged files set aside, each said once the load has
    // read the terminal's settings, so in the language the cashier chose, not the default; the
    // reason is the back office's English text, in that language where the table holds it.
    for (const LoadProblems::Notice& notice :
         m_state->isLoading ? QList<LoadProblems::Notice>() : m_state->loadProblems().takeNotices()) {
        const QString reason = ShownText::message(QString(notice.detail).remove(QStringLiteral("Exception: ")));
        ToastService::error(ShownText::withDetail(::tr(notice.key), reason), kProblemNoticeMs);
    }

    // A load that got no answer in time leaves the terminal on the loading page, which says what
    // is missing and offers Retry: a sale screen without its data would only reload and wait again.
    const bool loading = m_state->isLoading || m_state->startupLoad().isStalled();
    const FirstPage page =
        AppFrame::chooseFirstPage(loading, m_state->session().clientCode, m_state->session().isLoggedIn);
    m_title = AppFrame::titleFor(page);
    setWindowTitle(m_title);
    if (m_page != page) {
        m_page = page;
        m_layers->setPage(createPage(page));
    }
    if (page == FirstPage::loading)
        sayOnLoadingPage();
    // Said where the cashier sells, in the language chosen.
    if (page == FirstPage::sale)
        sayUnprintedSales();
}

QCoro::Task<void> MyApp::sayUnprintedSales()
{
    if (m_sayingUnprinted)
        co_return;
    m_sayingUnprinted = true;
    QPointer<MyApp> self(this);
    SaleCompletion& sales = m_state->saleCompletion();
    for (QList<SaleCompletion::UnprintedSale> found = sales.takeUnprintedSales(); !found.isEmpty();
         found = sales.takeUnprintedSales()) {
        for (const SaleCompletion::UnprintedSale& sale : found) {
            const ConfirmDialog::Texts texts{AppIcons::Kind::receipt, ::tr(QStringLiteral("paid_sale_unprinted_title")),
                                             sales.unprintedSaleText(sale), ::tr(QStringLiteral("print_receipt")),
                                             QStringLiteral("unprintedSale")};
            const bool print = co_await ConfirmDialog::ask(m_layers, m_state->settings().isDarkMode, texts);
            if (!self)
                co_return;
            if (!print)
                continue;
            const bool printed = co_await sales.printUnprintedReceipt(sale);
            if (!self)
                co_return;
            if (!printed)
                ToastService::error(::tr(QStringLiteral("paid_sale_receipt_failed")));
        }
    }
    m_sayingUnprinted = false;
}

void MyApp::sayOnLoadingPage()
{
    if (!m_loadingPage)
        return;
    const StartupLoad& load = m_state->startupLoad();
    const auto named = [](const QStringList& keys) {
        QStringList names;
        for (const QString& key : keys)
            names << ::tr(key);
        return names.join(QStringLiteral(", "));
    };
    const QString seconds = QString::number(std::max(1, (m_state->api().timeouts().requestMs + 999) / 1000));
    LoadingPage::Words words;
    if (m_state->isLoading && load.isSlow()) {
        words.title = ::tr(QStringLiteral("startup_waiting_title"));
        const QStringList waits = load.slowWaits();
        if (!waits.isEmpty())
            words.detail = ::tr(QStringLiteral("startup_waiting_for")).replace(QStringLiteral("{parts}"), named(waits));
        words.hint = ::tr(QStringLiteral("startup_wait_limit")).replace(QStringLiteral("{seconds}"), seconds);
        // Asked while the reads are under way, the reading again follows them.
        words.retry = ::tr(load.isRetryQueued() ? QStringLiteral("startup_retry_queued") : QStringLiteral("retry"));
        words.retryEnabled = !load.isRetryQueued();
    } else if (!m_state->isLoading && load.isStalled()) {
        words.title = ::tr(QStringLiteral("startup_not_answered_title"));
        words.detail = ::tr(QStringLiteral("startup_not_answered"))
                           .replace(QStringLiteral("{seconds}"), seconds)
                           .replace(QStringLiteral("{parts}"), named(load.unanswered()));
        words.hint = ::tr(QStringLiteral("startup_not_answered_hint"));
        words.retry = ::tr(QStringLiteral("retry"));
        words.spinning = false;
    }
    m_loadingPage->say(words);
}

QWidget* MyApp::createPage(FirstPage page)
{
    switch (page) {
    case FirstPage::loading: {
        m_loadingPage = new LoadingPage;
        connect(m_loadingPage, &LoadingPage::retryRequested, m_state, [this] { m_state->startupLoad().retry(); });
        return new SystemSettingsDetector(m_loadingPage, *m_state);
    }
    case FirstPage::sale: {
        FirstPaintExit::mark("start-up load done");
        auto* screen = new PosScreen(*m_state);
        FirstPaintExit::watch(screen, *m_state);
        return screen;
    }
    case FirstPage::signIn: return new LoginScreen(*m_state);
    case FirstPage::clientSetup: return new ClientCodeScreen(*m_state);
    }
    return new QWidget;
}
