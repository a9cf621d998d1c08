#include "screens/sale/pos_screen.h"
#include "screens/membership/attendance_scanner_screen.h"
#include "screens/membership/membership_card_dialog.h"

#include "l10n/app_localizations.h"
#include "models/service_type.h"
#include "screens/cart/cart_panel.h"
#include "screens/sale/category_dropdown.h"
#include "screens/sale/category_sidebar.h"
#include "screens/sale/order_load_overlay.h"
#include "screens/sale/product_grid.h"
#include "screens/sale/product_search_bar.h"
#include "screens/sale/product_search_dialog.h"
#include "screens/sale/sale_app_bar.h"
#include "screens/sale/sale_tab_bar.h"
#include "screens/shifts/shift_opening_page.h"
#include "screens/signin/exit_confirm_dialog.h"
#include "screens/signin/system_settings_detector.h"
#include "screens/tables/floor_plan_panel.h"
#include "shell/connectivity_service.h"
#include "shell/host_link.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/notification_center/notification_center.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/look.h"
#include "ui/kit/swipe_watcher.h"
#include "ui/toast_layer.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
int g_tableRefreshMs = 5000;
// The screen whose routine the connectivity watch runs: a later screen takes the one slot,
// and only the screen that set it clears it.
PosScreen* g_reconnectionOwner = nullptr;

// Lays every child over the whole of itself: the sale layout, the floor plan, the load card.
class LayeredBody : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        for (QObject* child : children()) {
            if (auto* widget = qobject_cast<QWidget*>(child))
                widget->setGeometry(rect());
        }
    }
    void childEvent(QChildEvent* event) override
    {
        QWidget::childEvent(event);
        if (event->added()) {
            if (auto* widget = qobject_cast<QWidget*>(event->child()))
                widget->setGeometry(rect());
        }
    }
};

void moveInto(QBoxLayout* layout, QWidget* widget, int stretch = 0)
{
    layout->addWidget(widget, stretch);
    widget->show();
}
} // namespace

void PosScreen::setTableRefreshPeriodForTesting(int ms) { g_tableRefreshMs = ms; }

PosScreen::PosScreen(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);

    m_routes = new QStackedWidget;
    m_loadingPage = new QWidget;
    auto* loading = new QGridLayout(m_loadingPage);
    loading->addWidget(new BusySpinner(40, T::light().primary, m_loadingPage), 0, 0, Qt::AlignCenter);
    m_routes->addWidget(m_loadingPage);
    // The Open Shift page is built when first shown: a terminal that starts with a shift open
    // does not pay for it before the sale screen paints.
    buildSalePage();
    m_routes->addWidget(m_salePage);

    m_tableRefresh = new QTimer(this);
    connect(m_tableRefresh, &QTimer::timeout, this, [this] { m_state.tables().refreshTables(true); });

    // The whole screen lies inside the hold detector that opens the configuration prompt.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SystemSettingsDetector(m_routes, state, this));

    g_reconnectionOwner = this;
    ConnectivityService::instance()->setOnConnectionRestored(
        [self = QPointer<PosScreen>(this)] { reloadOnReconnection(self); });

    startCodeReader();
    startCustomerDisplay();
    connect(&state, &PosState::changed, this, &PosScreen::onStateChanged);
    connect(&state.catalogue(), &Catalogue::changed, this, &PosScreen::onCatalogueChanged);
    onStateChanged();
}

PosScreen::~PosScreen()
{
    if (g_reconnectionOwner == this) {
        g_reconnectionOwner = nullptr;
        ConnectivityService::instance()->setOnConnectionRestored({});
    }
}

void PosScreen::buildSalePage()
{
    m_salePage = new QWidget;
    auto* column = new QVBoxLayout(m_salePage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());

    m_body = new LayeredBody(m_salePage);
    m_body->setObjectName(QStringLiteral("saleBody"));
    m_body->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(m_body, 1);

    buildSharedPieces();
    buildWideLayout();
    buildNarrowLayout();
    m_floorPlan = new FloorPlanPanel(m_state, m_body);
    m_orderOverlay = new OrderLoadOverlay(m_state, m_body);

    m_wide = false; // forces the first placement
    m_wideLayout->hide();
    applyLayout();
}

SaleAppBar* PosScreen::buildAppBar()
{
    m_appBar = new SaleAppBar(m_state, m_salePage);
    connect(m_appBar, &SaleAppBar::reloadRequested, this, [this] { reloadAll(this); });
    connect(m_appBar, &SaleAppBar::orderPassRequested, this, [this] { printOrderPass(this); });
    connect(m_appBar, &SaleAppBar::lockoutRequested, this, [this] { m_state.session().logoutUser(); });
    connect(m_appBar, &SaleAppBar::minimizeRequested, this, [] { SaleAppBar::minimizeApp(HostLink::messenger()); });
    connect(m_appBar, &SaleAppBar::exitRequested, this, [this] { confirmExit(this); });
    connect(m_appBar, &SaleAppBar::drawerRequested, this, [this] { openDrawer(this); });
    connect(m_appBar, &SaleAppBar::notificationsRequested, this, [this] { openNotifications(this); });
    connect(m_appBar, &SaleAppBar::membershipRequested, this, [this] { MembershipCardDialog::open(this, m_state); });
    m_appBar->setMembershipAvailable(true);
    return m_appBar;
}

// The pieces both layouts share move between them when the window crosses 800 px.
void PosScreen::buildSharedPieces()
{
    m_searchBar = new ProductSearchBar(m_state);
    m_searchBar->setScanningAvailable(true);
    connect(m_searchBar, &ProductSearchBar::scanBarcodeRequested, this, [this] { showItemBarcodeReaderDialog(this); });
    connect(m_searchBar, &ProductSearchBar::scanScaleLabelRequested, this, [this] { showScaleLabelScanDialog(this); });
    connect(m_searchBar, &ProductSearchBar::searchRequested, this, [this] { openSearch(this); });
    connect(m_searchBar, &ProductSearchBar::clearRequested, this, [this] { applySearch(QString()); });
    m_grid = new ProductGrid(m_state);
    connect(m_grid, &ProductGrid::productTapped, this,
            [this](const Product& product, const QRect& tile) { handleProductSelection(product, tile); });
    m_cart = new CartPanel(m_state);
    // Notices keep clear of the cart's table and order pass tools as of its header.
    for (const char* name : {"tableStrip", "passStrip"}) {
        if (auto* strip = m_cart->findChild<QWidget*>(QLatin1String(name)))
            ToastLayer::keepClear(strip);
    }
    // More units of a serial-numbered line come from the serial picker, on the line's terms.
    connect(m_cart, &CartPanel::serialUnitsRequested, this, [this](const CartItem& line) {
        showSerialSelection(line.product, line.discountType.value_or(DiscountType::percentage), line.promoLabel,
                            line.discountValue, line.selectedModifiers);
    });
}

// Side by side: the categories and the grid under the search bar, a hairline, the cart, 7 to 3.
// applyLayout() moves the shared pieces in.
void PosScreen::buildWideLayout()
{
    m_wideLayout = new QWidget(m_body);
    m_wideLayout->setObjectName(QStringLiteral("wideLayout"));
    auto* wideRow = new QHBoxLayout(m_wideLayout);
    wideRow->setContentsMargins(0, 0, 0, 0);
    wideRow->setSpacing(0);
    m_wideCatalogue = new QWidget(m_wideLayout);
    auto* catalogueColumn = new QVBoxLayout(m_wideCatalogue);
    catalogueColumn->setContentsMargins(0, 0, 0, 0);
    catalogueColumn->setSpacing(0);
    m_wideGridRow = new QWidget(m_wideCatalogue);
    auto* gridRow = new QHBoxLayout(m_wideGridRow);
    gridRow->setContentsMargins(0, 0, 0, 0);
    gridRow->setSpacing(0);
    m_sidebar = new CategorySidebar(m_state, m_wideGridRow);
    gridRow->addWidget(m_sidebar);
    catalogueColumn->addWidget(m_wideGridRow, 1);
    wideRow->addWidget(m_wideCatalogue, 7);
    m_wideDivider = new QWidget(m_wideLayout);
    m_wideDivider->setFixedWidth(1);
    wideRow->addWidget(m_wideDivider);
    m_wideCart = new QWidget(m_wideLayout);
    m_wideCart->setObjectName(QStringLiteral("cartSide"));
    // A third of the smallest till's window: there the cart's two actions keep one row in every
    // language, and the catalogue's tiles give way instead.
    m_wideCart->setMinimumWidth(cartMinimumWidth);
    auto* cartColumn = new QVBoxLayout(m_wideCart);
    cartColumn->setContentsMargins(0, 0, 0, 0);
    wideRow->addWidget(m_wideCart, 3);
}

// Two tabs, items (the category drop-down over the grid) and the ticket, swiped between.
void PosScreen::buildNarrowLayout()
{
    m_narrowLayout = new QWidget(m_body);
    m_narrowLayout->setObjectName(QStringLiteral("narrowLayout"));
    auto* narrowColumn = new QVBoxLayout(m_narrowLayout);
    narrowColumn->setContentsMargins(0, 0, 0, 0);
    narrowColumn->setSpacing(0);
    m_tabBar = new SaleTabBar(m_state, m_narrowLayout);
    narrowColumn->addWidget(m_tabBar);
    m_narrowPages = new QStackedWidget(m_narrowLayout);
    m_narrowItems = new QWidget;
    auto* itemsColumn = new QVBoxLayout(m_narrowItems);
    itemsColumn->setContentsMargins(0, 0, 0, 0);
    itemsColumn->setSpacing(0);
    m_dropdown = new CategoryDropdown(m_state, m_narrowItems);
    itemsColumn->addWidget(m_dropdown);
    m_narrowTicket = new QWidget;
    auto* ticketColumn = new QVBoxLayout(m_narrowTicket);
    ticketColumn->setContentsMargins(0, 0, 0, 0);
    m_narrowPages->addWidget(m_narrowItems);
    m_narrowPages->addWidget(m_narrowTicket);
    narrowColumn->addWidget(m_narrowPages, 1);
    connect(m_tabBar, &SaleTabBar::currentChanged, m_narrowPages, &QStackedWidget::setCurrentIndex);
    // A stroke to the left shows the ticket, to the right the items again.
    auto* swipe = new SwipeWatcher(m_narrowPages);
    connect(swipe, &SwipeWatcher::swipedLeft, m_tabBar, [this] { m_tabBar->setCurrentIndex(1); });
    connect(swipe, &SwipeWatcher::swipedRight, m_tabBar, [this] { m_tabBar->setCurrentIndex(0); });
}

void PosScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
    applyAttendanceMode();
}

bool PosScreen::focusNextPrevChild(bool next)
{
    if (!m_floorPlan || !m_floorPlan->isVisible())
        return QWidget::focusNextPrevChild(next);
    const auto underPlan = [this](const QWidget* w) {
        return m_body->isAncestorOf(w) && w != m_floorPlan && !m_floorPlan->isAncestorOf(w) && w != m_orderOverlay
            && !m_orderOverlay->isAncestorOf(w);
    };
    QWidget* from = focusWidget() ? focusWidget() : this;
    QWidget* at = from;
    // The focus chain runs through the whole window; the walk stops once round it.
    for (int steps = 0; steps < 10000; ++steps) {
        at = next ? at->nextInFocusChain() : at->previousInFocusChain();
        if (!at || at == from)
            break;
        if (isAncestorOf(at) && at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus)
            && !underPlan(at)) {
            at->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

void PosScreen::applyLayout()
{
    // The window's size decides, not the panel's: this screen fills the window.
    const QSize window = size();
    const bool wide = window.width() >= wideFrom;
    const bool listMode = window.width() < gridFrom;
    const bool portrait = window.height() >= window.width();
    m_appBar->setCompact(!wide && portrait);
    if (listMode != m_listMode) {
        m_listMode = listMode;
        m_grid->setListMode(listMode);
    }
    if (wide == m_wide && m_searchBar->parentWidget())
        return;
    m_wide = wide;
    m_cart->setWide(wide);
    if (wide) {
        auto* catalogue = static_cast<QVBoxLayout*>(m_wideCatalogue->layout());
        catalogue->insertWidget(0, m_searchBar);
        m_searchBar->show();
        moveInto(static_cast<QBoxLayout*>(m_wideGridRow->layout()), m_grid, 1);
        moveInto(static_cast<QBoxLayout*>(m_wideCart->layout()), m_cart, 1);
        m_narrowLayout->hide();
        m_wideLayout->show();
    } else {
        auto* items = static_cast<QVBoxLayout*>(m_narrowItems->layout());
        items->insertWidget(0, m_searchBar);
        m_searchBar->show();
        moveInto(items, m_grid, 1);
        moveInto(static_cast<QBoxLayout*>(m_narrowTicket->layout()), m_cart, 1);
        m_wideLayout->hide();
        m_narrowLayout->show();
    }
    m_floorPlan->raise();
    m_orderOverlay->raise();
}

bool PosScreen::isTableRefreshRunning() const { return m_tableRefresh->isActive(); }

void PosScreen::applyTheme()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    // Scoped to the body alone: an open rule would paint every label and icon inside it too.
    Look::fill(m_body, theme, &AppTheme::pageBackground);
    Look::fill(m_wideDivider, theme, &AppTheme::panelBorder);
    if (auto* spinner = m_loadingPage->findChild<BusySpinner*>())
        spinner->setColor(theme.primary);
}

void PosScreen::onStateChanged()
{
    const TerminalSettings& settings = m_state.settings();
    if (m_darkState != int(settings.isDarkMode)) {
        m_darkState = int(settings.isDarkMode);
        applyTheme();
    }

    Route route = Route::sale;
    if (m_state.isLoading)
        route = Route::loading;
    else if (settings.businessType != BusinessType::attendanceTracker && !m_state.shifts().activeShift)
        route = Route::shiftOpening;
    if (route != m_route) {
        m_route = route;
        if (route == Route::shiftOpening && !m_shiftPage) {
            m_shiftPage = new ShiftOpeningPage(m_state);
            m_routes->addWidget(m_shiftPage);
        }
        m_routes->setCurrentWidget(route == Route::loading            ? m_loadingPage
                                       : route == Route::shiftOpening ? static_cast<QWidget*>(m_shiftPage)
                                                                      : m_salePage);
    }

    applyAttendanceMode();
    if (route == Route::sale) {
        m_appBar->refresh();
        m_tabBar->refresh();
        m_cart->refresh();
        m_orderOverlay->refresh();
    }

    // The 5 s quiet refresh runs while Dine-in waits for a table; the floor plan shows then too,
    // but only over the sale layout: an attendance station is never covered by it.
    const bool waitsForTable = FloorPlanPanel::isShownFor(m_state);
    stackLayers();
    if (waitsForTable && !m_tableRefresh->isActive())
        m_tableRefresh->start(g_tableRefreshMs);
    else if (!waitsForTable)
        m_tableRefresh->stop();
}

void PosScreen::stackLayers()
{
    const bool floorPlan = !m_attendance && FloorPlanPanel::isShownFor(m_state);
    if (m_floorPlan->isVisibleTo(m_body) == floorPlan)
        return;
    // Raised only when something changes: a raise repaints the whole body.
    m_floorPlan->setVisible(floorPlan);
    if (floorPlan)
        m_floorPlan->raise();
    m_orderOverlay->raise();
    if (m_attendance)
        m_attendance->raise();
}

void PosScreen::onCatalogueChanged()
{
    // A product found by its code or a reload keeps the search; nothing else to do here: the
    // grid and the category pieces follow the catalogue themselves.
}

void PosScreen::applySearch(const QString& typed)
{
    m_searchTyped = typed.trimmed();
    m_searchQuery = m_searchTyped.toLower();
    m_searchBar->setQuery(m_searchQuery);
    m_grid->setSearchQuery(m_searchQuery);
}

QRect PosScreen::flightTarget() const
{
    if (m_wide) {
        if (!m_wideCart->isVisible())
            return {};
        return QRect(m_wideCart->mapToGlobal(QPoint(0, 0)), m_wideCart->size());
    }
    if (!m_tabBar->isVisible())
        return {};
    const QRect tab = m_tabBar->ticketTabRect();
    return QRect(m_tabBar->mapToGlobal(tab.topLeft()), tab.size());
}

QCoro::Task<void> PosScreen::openSearch(QPointer<PosScreen> self)
{
    if (!self)
        co_return;
    const std::optional<QString> typed =
        co_await ProductSearchDialog::ask(self, self->m_state, self->m_searchTyped, !self->m_searchQuery.isEmpty());
    if (self && typed)
        self->applySearch(*typed);
}

QCoro::Task<void> PosScreen::reloadAll(QPointer<PosScreen> self)
{
    ToastService::info(::tr(QStringLiteral("reloading_data_api")));
    const bool loaded = co_await self->m_state.loadInitialData();
    // The load replaces this screen; a notice only from a screen that is still shown.
    if (self && loaded)
        ToastService::success(::tr(QStringLiteral("all_data_reloaded")));
}

QCoro::Task<void> PosScreen::printOrderPass(QPointer<PosScreen> self)
{
    ToastService::info(::tr(QStringLiteral("generating_printing_order_pass")));
    const bool printed = co_await self->m_state.tables().generateAndPrintNewOrderPass();
    if (!self)
        co_return;
    if (printed)
        ToastService::success(::tr(QStringLiteral("order_pass_printed_success")));
    else
        ToastService::error(::tr(QStringLiteral("order_pass_print_failed")));
}

QCoro::Task<void> PosScreen::confirmExit(QPointer<PosScreen> self)
{
    co_await ExitConfirmDialog::confirmAndExit(self, self->m_state);
}

QCoro::Task<void> PosScreen::reloadOnReconnection(QPointer<PosScreen> self)
{
    if (!self || !self->isVisible())
        co_return;
    PosState& state = self->m_state;
    try {
        if (state.shifts().activeShift && !state.catalogue().products.isEmpty()) {
            // A read that met a silent back office is the cashier's to start again (Retry): a probe
            // that connects would only cover the sale with the same wait, over and over. A read
            // still running answers by itself.
            if (state.order().orderLoadTimedOut() || state.order().isLoadingOrder())
                co_return;
            co_await state.order().reloadCurrentOrder();
        } else {
            co_await state.loadInitialData();
        }
    } catch (const std::exception& error) {
        qCWarning(lcUi).noquote() << QStringLiteral("Error reloading order on internet restored: ")
                + QString::fromUtf8(error.what());
    }
}
