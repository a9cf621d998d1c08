#pragma once

#include "models/product.h"
#include "models/product_size.h"
#include "models/product_stock_item.h"
#include "state/active_order/serial_selection.h"
#include "ui/layer_stack.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <qcorotask.h>

class PosState;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SlowWaitLine;
struct AppTheme;

// Picks the serial-numbered units of a product to sell: the cashier fixes how many and chooses
// that many by tapping rows or scanning into the search field. The units come from the back
// office when the dialog opens (and again on Refresh); those already on the cart are not offered.
class SerialSelectionDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SerialSelectionDialog)
public:
    SerialSelectionDialog(PosState& state, const Product& product, const std::optional<ProductSize>& size,
                          const QStringList& excludedSerials, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QRect placement(const QSize& area) const override;

    const SerialSelection& selection() const { return m_selection; }

    // Opens the picker over `anchor`'s window: the chosen units in the order chosen when
    // confirmed, nothing when it was closed, cancelled or tapped outside.
    static QCoro::Task<std::optional<QList<ProductStockItem>>> ask(QWidget* anchor, PosState& state, Product product,
                                                                   std::optional<ProductSize> size,
                                                                   QStringList excludedSerials);

private:
    class UnitRow;
    // The constructor's parts, top to bottom; each keeps the controls refresh() updates.
    void buildHeading(QVBoxLayout* layout, const AppTheme& theme, const std::optional<ProductSize>& size);
    QWidget* buildCountBox(const AppTheme& theme);
    QWidget* buildSearch(const AppTheme& theme);
    QWidget* buildBody(const AppTheme& theme);
    QWidget* buildErrorPage(const AppTheme& theme);
    QWidget* buildListPage(const AppTheme& theme);
    QWidget* buildEmptyPage(const AppTheme& theme);
    QLayout* buildButtons(const AppTheme& theme);
    static QCoro::Task<void> fetch(QPointer<SerialSelectionDialog> self);
    void rebuildRows();
    void refresh();

    PosState& m_state;
    Product m_product;
    QStringList m_excluded;
    SerialSelection m_selection;
    QString m_error;
    bool m_loading = true;

    QLabel* m_count = nullptr;
    QLabel* m_target = nullptr;
    QPushButton* m_minus = nullptr;
    QPushButton* m_plus = nullptr;
    QLineEdit* m_search = nullptr;
    QAction* m_searchEnd = nullptr;
    QStackedWidget* m_body = nullptr;
    SlowWaitLine* m_slow = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_rowsBox = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<UnitRow*> m_rowWidgets;
    QPushButton* m_confirm = nullptr;
};
