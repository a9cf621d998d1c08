#pragma once

#include "models/cart_item_modifier.h"
#include "models/discount_type.h"
#include "models/product.h"
#include "models/product_size.h"
#include "models/stored_word.h"

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <qcorotask.h>

class AttendanceScannerScreen;
class CartPanel;
class CategoryDropdown;
class CategorySidebar;
class CustomerDisplayFeed;
class FloorPlanPanel;
class OrderLoadOverlay;
class PosState;
class ProductGrid;
class ProductSearchBar;
class QKeyEvent;
class QStackedWidget;
class QTimer;
class SaleAppBar;
class SaleTabBar;
class ShiftOpeningPage;

// The sale screen the root view shows once a cashier is signed in. It picks what to show from
// the store: a spinner while the store loads, the shift-opening page while the cashier has no
// open shift, else the sale page: the header bar, the catalogue and the cart side by side from
// 800 px of window width (two tabs below it), the floor plan over them in Dine-in while no
// table is chosen or the table is being changed (with a quiet table refresh every 5 s), and the
// order-load card over them; an attendance terminal shows its station in place of all of
// these, never under the floor plan. A cart change touches only the cart, the ticket badge and
// the overlays; the catalogue follows the catalogue and the settings.
class PosScreen : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosScreen)
public:
    static constexpr int wideFrom = 800;         // window width of the side-by-side layout
    static constexpr int gridFrom = 600;         // window width of product tiles instead of rows
    static constexpr int cartMinimumWidth = 340; // the cart's column in the side-by-side layout

    enum class Route { loading, shiftOpening, sale };

    explicit PosScreen(PosState& state, QWidget* parent = nullptr);
    ~PosScreen() override;

    Route route() const { return m_route; }
    bool isWideLayout() const { return m_wide; }
    FloorPlanPanel* floorPlan() const { return m_floorPlan; }
    SaleAppBar* appBar() const { return m_appBar; }
    ProductGrid* productGrid() const { return m_grid; }
    SaleTabBar* tabBar() const { return m_tabBar; }
    CartPanel* cartPanel() const { return m_cart; }
    CustomerDisplayFeed* customerDisplay() const { return m_customerDisplay; }
    bool isTableRefreshRunning() const;
    // Tests shorten the 5 s period.
    static void setTableRefreshPeriodForTesting(int ms);

    // The applied product search: lower case for matching, and as typed for the dialog.
    QString searchQuery() const { return m_searchQuery; }
    void applySearch(const QString& typed);

    // A product picked by a tap (with its tile, in global coordinates) or by a scanned code
    // (without): refused with a notice when it cannot be sold now, customised when it has
    // sizes or modifiers, else added at once with the promotion running now.
    void handleProductSelection(const Product& product, std::optional<QRect> tile = std::nullopt);
    // Where a product flies to: the middle of the cart side, or of the ticket tab, in global
    // coordinates; empty when that part is not laid out.
    QRect flightTarget() const;
    // The serial picker for a serial-numbered product: the chosen units become lines with this
    // promotion, modifiers and size, and fly from `tile` when one is given. Returns at once.
    void showSerialSelection(const Product& product, const StoredWord<DiscountType>& discountType,
                             const QString& promoLabel, double discountValue,
                             const QList<CartItemModifier>& modifiers = {},
                             const std::optional<ProductSize>& size = std::nullopt,
                             std::optional<QRect> tile = std::nullopt);

    // The keyboard-wedge reader (pos_screen_scanning.cpp). It watches every key of the window
    // and never takes one from the focused control; true when the key belongs to a code.
    bool handleKeyEvent(const QKeyEvent& event, QObject* focus);
    bool isOtherInputFocused(QObject* focus) const;
    // A code from the reader or the barcode dialog: a customer's exact code first, then a
    // product's barcode, SKU or name. Codes are taken one after another, in the order read.
    static QCoro::Task<void> handleScannedBarcode(QPointer<PosScreen> self, QString code);
    // A weighed line from a scale label, without the product selection's checks.
    void handleScaleLabelResult(const QString& itemCode, double weightKg);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // While the floor plan covers the sale layout, Tab passes over what lies under it.
    bool focusNextPrevChild(bool next) override;

private:
    // The sale page top to bottom: the header bar over the body, which holds both layouts, the
    // floor plan and the order-load card.
    void buildSalePage();
    SaleAppBar* buildAppBar();
    void buildSharedPieces();
    void buildWideLayout();
    void buildNarrowLayout();
    void onStateChanged();
    void onCatalogueChanged();
    void applyLayout();
    void applyTheme();
    void runFlyAnimation(const QRect& tile, const Product& product);
    void addWithPromotion(const Product& product, std::optional<QRect> tile, const QList<CartItemModifier>& modifiers,
                          const std::optional<ProductSize>& size);
    static QCoro::Task<void> customise(QPointer<PosScreen> self, Product product, bool fetchSizes,
                                       std::optional<QRect> tile);
    static QCoro::Task<void> openSearch(QPointer<PosScreen> self);
    static QCoro::Task<void> pickSerials(QPointer<PosScreen> self, Product product,
                                         StoredWord<DiscountType> discountType, QString promoLabel,
                                         double discountValue, QList<CartItemModifier> modifiers,
                                         std::optional<ProductSize> size, std::optional<QRect> tile);
    static QCoro::Task<void> reloadAll(QPointer<PosScreen> self);
    static QCoro::Task<void> printOrderPass(QPointer<PosScreen> self);
    static QCoro::Task<void> confirmExit(QPointer<PosScreen> self);
    // The drawer and the bell (pos_screen_drawer.cpp).
    static QCoro::Task<void> openDrawer(QPointer<PosScreen> self);
    static QCoro::Task<void> openNotifications(QPointer<PosScreen> self);
    static QCoro::Task<void> confirmLogout(QPointer<PosScreen> self);
    static QCoro::Task<void> reloadOnReconnection(QPointer<PosScreen> self);
    void startCodeReader();
    void startCustomerDisplay(); // pos_screen_display.cpp
    void applyAttendanceMode();  // pos_screen_attendance.cpp
    // Shows the floor plan when the sale layout waits for a table, and keeps the layers in
    // order: layouts, floor plan, order-load card, attendance station.
    void stackLayers();
    bool readerStandsAside() const;
    // Milliseconds since the previous key press, by the keys' own times where both carry one.
    qint64 gapSincePreviousKey(const QKeyEvent& event);
    static QCoro::Task<void> showItemBarcodeReaderDialog(QPointer<PosScreen> self);
    static QCoro::Task<void> showScaleLabelScanDialog(QPointer<PosScreen> self);

    PosState& m_state;
    Route m_route = Route::loading; // the first page of m_routes
    bool m_wide = true;
    bool m_listMode = false;
    int m_darkState = -1;
    QString m_searchQuery;
    QString m_searchTyped;
    QString m_barcodeBuffer;
    // Codes read and not yet taken: each one's customer look-up may answer after the next one's.
    QStringList m_scannedCodes;
    bool m_takingScans = false;
    static QCoro::Task<void> takeScannedCode(QPointer<PosScreen> self, QString code);
    qint64 m_lastKeyEventMs = 0;
    quint64 m_lastKeyStamp = 0;    // the previous key's own time, 0 when it carried none
    bool m_enterEndedCode = false; // the key just handled was the Enter that ended a code

    QStackedWidget* m_routes = nullptr;
    QWidget* m_loadingPage = nullptr;
    ShiftOpeningPage* m_shiftPage = nullptr;
    QWidget* m_salePage = nullptr;
    SaleAppBar* m_appBar = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_wideLayout = nullptr;
    QWidget* m_wideCatalogue = nullptr;
    QWidget* m_wideGridRow = nullptr;
    QWidget* m_wideDivider = nullptr;
    QWidget* m_wideCart = nullptr;
    QWidget* m_narrowLayout = nullptr;
    SaleTabBar* m_tabBar = nullptr;
    QStackedWidget* m_narrowPages = nullptr;
    QWidget* m_narrowItems = nullptr;
    QWidget* m_narrowTicket = nullptr;
    ProductSearchBar* m_searchBar = nullptr;
    CategorySidebar* m_sidebar = nullptr;
    CategoryDropdown* m_dropdown = nullptr;
    ProductGrid* m_grid = nullptr;
    CartPanel* m_cart = nullptr;
    FloorPlanPanel* m_floorPlan = nullptr;
    OrderLoadOverlay* m_orderOverlay = nullptr;
    QTimer* m_tableRefresh = nullptr;
    CustomerDisplayFeed* m_customerDisplay = nullptr;
    AttendanceScannerScreen* m_attendance = nullptr;
};
