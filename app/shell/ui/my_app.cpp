/*
 * Builds the window's content and keeps it in step with the store. The constructor stacks the
 * page, the toasts and the connectivity veil in one layer stack, then calls rebuild once itself;
 * later runs come from the state's changed signal. Locale and title are set on every run, theme
 * and page only when their value differs from the last one applied.
 */
#include "shell/ui/my_app.h"

#include "l10n/app_localizations.h"
#include "screens/sale/pos_screen.h"
#include "screens/signin/client_code_screen.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/system_settings_detector.h"
#include "shell/app_theme.h"
#include "shell/connectivity_service.h"
#include "shell/ui/connectivity_blocker_wrapper.h"
#include "shell/ui/app_style.h"
#include "shell/ui/layer_stack.h"
#include "shell/ui/loading_page.h"
#include "shell/ui/toast_layer.h"
#include "state/pos_state.h"
#include "state/session.h"
#include "state/terminal_settings.h"

#include <QLocale>
#include <QVBoxLayout>

MyApp::MyApp(PosState* state, QWidget* parent)
    : QWidget(parent), m_state(state ? state : new PosState), m_layers(new LayerStack(this))
{
    setObjectName(QStringLiteral("myApp"));
    // The widget becomes the owner even of a state the caller passed in, and deletes it as its
    // child.
    m_state->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_layers);
    m_toasts = new ToastLayer(m_layers);
    m_layers->setVeil(new ConnectivityBlockerWrapper(ConnectivityService::instance()));
    connect(m_state, &PosState::changed, this, &MyApp::rebuild);
    rebuild();
}

MyApp::~MyApp() = default;

void MyApp::rebuild()
{
    const bool dark = m_state->settings().isDarkMode;
    if (m_dark != dark) {
        m_dark = dark;
        const AppTheme& theme = AppTheme::forMode(dark);
        setPalette(AppStyle::palette(theme));
        setStyleSheet(AppStyle::styleSheet(theme));
    }

    m_locale = AppFrame::resolveLocale(AppLocalizations::normalizeLanguageCode(m_state->settings().selectedLanguage));
    // Reaches only QLocale objects default-constructed from now on; existing ones keep their
    // locale.
    QLocale::setDefault(QLocale(m_locale));

    const FirstPage page = AppFrame::chooseFirstPage(m_state->isLoading, m_state->session().clientCode, m_state->session().isLoggedIn);
    m_title = AppFrame::titleFor(page);
    setWindowTitle(m_title);
    // The same choice keeps the existing page, so its widgets and their contents survive unrelated
    // state changes.
    if (m_page != page) {
        m_page = page;
        m_layers->setPage(createPage(page));
    }
}

QWidget* MyApp::createPage(FirstPage page)
{
    switch (page) {
    case FirstPage::loading: return new SystemSettingsDetector(new LoadingPage, *m_state);
    case FirstPage::sale: return new PosScreen(*m_state);
    case FirstPage::signIn: return new LoginScreen(*m_state);
    case FirstPage::clientSetup: return new ClientCodeScreen(*m_state);
    }
    // Reached only for a value outside the four enumerators.
    return new QWidget;
}
