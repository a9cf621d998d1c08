#pragma once

#include "models/cart_item.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>

class ActiveOrder;
class CartChoiceDialog;
class CartLinesList;
class CartSummary;
class PosState;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// The order ticket of the sale screen: the service type chooser with the table label or the
// clear-or-void control, the table strip (Dine-in at a table) or the order-pass strip, the
// lines or the empty-cart view, and the summary with its actions. It holds no order state: every
// refresh() reads the store, and every action goes through the store's operations, the cart's
// dialogs and the supervisor's approval. Never lower than 450 px: a lower place scrolls it.
class CartPanel : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartPanel)
public:
    using Json = nlohmann::ordered_json;
    static constexpr int minimumPanelHeight = 450;

    enum class ClearMode { clear, remove, voidOrder };

    explicit CartPanel(PosState& state, QWidget* parent = nullptr);

    // Re-reads the store; cheap when the theme and language did not change.
    void refresh();
    // A thin rule between lines (on a wide screen).
    void setWide(bool wide);

    CartLinesList* lines() const { return m_lines; }
    CartSummary* summary() const { return m_summary; }
    static ClearMode clearModeOf(const PosState& state);

    // The actions, as the buttons start them (tests await them).
    QCoro::Task<void> decrease(int row);
    QCoro::Task<void> increase(int row);
    QCoro::Task<void> clearOrVoid();
    QCoro::Task<void> voidFromEmptyCart();
    QCoro::Task<void> reloadTable();
    QCoro::Task<void> printBill();
    void openCheckout();
    QCoro::Task<void> sendToKitchen(bool fromTile);
    QCoro::Task<void> deleteLine(int row);
    QCoro::Task<void> voidLine(int row);
    QCoro::Task<void> printPassTicket();

signals:
    // A serial-tracked line's plus: the units are chosen in the serial picker.
    void serialUnitsRequested(const CartItem& line);
    void customerLookupRequested();
    void redeemPointsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildTableStrip();
    QWidget* buildPassStrip();
    QWidget* buildEmptyView();
    void applyTheme();
    void applyLanguage();
    void onPartTapped(int row, int part);
    void onTileTapped(int row, int tile);
    void changeTable();
    void submitPassCode();
    QCoro::Task<bool> approve(QString permission);
    // `act` on the row's line once `permission` (when given) is granted, if the line is still
    // the one tapped.
    QCoro::Task<void> actOnLine(int row, std::optional<QString> permission,
                                std::function<void(ActiveOrder&, const CartItem&)> act);
    QCoro::Task<bool> confirmVoidOrder();
    // The void dialog's red button: the approval over the open dialog, then the line goes.
    static QCoro::Task<void> voidLineApproved(QPointer<CartPanel> self, QPointer<CartChoiceDialog> dialog, int row,
                                              CartItem before);
    // The row's line, or none when the cart has changed under it.
    const CartItem* lineAt(int row) const;

    PosState& m_state;
    int m_darkState = -1;
    QString m_language;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QComboBox* m_serviceType = nullptr;
    QLabel* m_tableLabel = nullptr;
    QPushButton* m_clearOrVoid = nullptr;
    QWidget* m_tableStrip = nullptr;
    QToolButton* m_stripClear = nullptr;
    QToolButton* m_split = nullptr;
    QToolButton* m_move = nullptr;
    QToolButton* m_changeTable = nullptr;
    QToolButton* m_reloadTable = nullptr;
    QWidget* m_passStrip = nullptr;
    QWidget* m_passStripBox = nullptr;
    QLabel* m_passIcon = nullptr;
    QLineEdit* m_passEntry = nullptr;
    QLabel* m_passPrefix = nullptr;
    QLabel* m_passLoaded = nullptr;
    QToolButton* m_passList = nullptr;
    QToolButton* m_passReload = nullptr;
    QToolButton* m_passPrint = nullptr;
    QToolButton* m_passClose = nullptr;
    QStackedWidget* m_body = nullptr;
    CartLinesList* m_lines = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyIcon = nullptr;
    QLabel* m_emptyText = nullptr;
    QPushButton* m_emptyVoid = nullptr;
    CartSummary* m_summary = nullptr;
};
