#pragma once

#include "models/product.h"
#include "screens/sale/product_tile_delegate.h"

#include <QHash>
#include <QList>
#include <QWidget>

class PosState;
class QLabel;
class QListView;
class QStackedLayout;
class QTimer;

// The product area of the sale screen: the chosen category's products that match the search, as
// a grid of tiles or (in narrow windows) a list of rows, or "No products found.". Only tiles in
// view are painted. It follows the catalogue, the settings and the money format, never the
// cart; while any promotion exists it repaints at each turn of the minute, so a promotion
// starts and ends on time.
class ProductGrid : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductGrid)
public:
    explicit ProductGrid(PosState& state, QWidget* parent = nullptr);

    // The search as the search bar hands it over: trimmed and lower-cased; empty shows all.
    void setSearchQuery(const QString& loweredQuery);
    // Rows instead of tiles (the screen decides by the window's width).
    void setListMode(bool list);
    bool isListMode() const;

    // The products shown now, in order.
    QList<Product> shownProducts() const;
    // The product's tile in global coordinates while it is laid out in view; null otherwise.
    QRect tileRect(int productId) const;

signals:
    void productTapped(const Product& product, const QRect& tileRectInGlobalCoordinates);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refilter();
    void applyTheme();
    void layoutCells();
    void repaintAddress(const QString& address);
    void scheduleMinuteRepaint();
    void tap(int row);

    PosState& m_state;
    QString m_query;
    QList<ProductTileRow> m_rows;
    QStackedLayout* m_stack = nullptr;
    QListView* m_view = nullptr;
    QLabel* m_empty = nullptr;
    ProductTileDelegate* m_delegate = nullptr;
    class Model;
    Model* m_model = nullptr;
    QTimer* m_minute = nullptr;
    int m_themeShown = -1; // the theme the style sheets were made for (0 light, 1 dark)
};
