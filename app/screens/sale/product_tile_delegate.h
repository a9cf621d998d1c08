#pragma once

#include "models/product.h"

#include <QCache>
#include <QPixmap>
#include <QStyledItemDelegate>

class PosState;
struct AppTheme;
struct ProductTileFacts;

// One product as the grid holds it: the record and its resolved picture address.
struct ProductTileRow {
    Product product;
    QString address;
};

// Paints the product grid's tiles (or list rows) straight from the store, so only the tiles in
// view cost anything and promotions and stock are read at the moment of painting. A cell is the
// tile plus half of the gap on each side; the view lays cells edge to edge.
class ProductTileDelegate : public QStyledItemDelegate {
public:
    // Grid tiles: at most this wide, this much apart, and 1.25 times as high as wide.
    static constexpr int maxTileWidth = 180;
    static constexpr int gridGap = 16;
    static constexpr double tileAspect = 0.8;
    // List rows: this far apart, and as high as the picture and its margin.
    static constexpr int rowGap = 4;
    static constexpr int rowPicture = 48;
    static constexpr int rowPadding = 6;
    static constexpr int rowHeight = rowPicture + 2 * rowPadding;
    // Under the grid tile's picture: name and prices, with their margins.
    static constexpr int textBlock = 76;

    ProductTileDelegate(PosState& state, const QList<ProductTileRow>& rows, QObject* parent = nullptr);

    void setListMode(bool list) { m_list = list; }
    bool listMode() const { return m_list; }
    void setCellSize(QSize size) { m_cell = size; }
    QSize cellSize() const { return m_cell; }
    // The tile (or row) inside a cell.
    QRect tileIn(const QRect& cell) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintTile(QPainter& p, const QRect& tile, const ProductTileRow& row, const ProductTileFacts& facts,
                   const AppTheme& theme) const;
    void paintTileText(QPainter& p, const QRect& tile, const QRectF& picture, const ProductTileRow& row,
                       const ProductTileFacts& facts, const AppTheme& theme) const;
    void paintRow(QPainter& p, const QRect& tile, const ProductTileRow& row, const ProductTileFacts& facts,
                  const AppTheme& theme) const;
    // The picture scaled to cover the box, or the plate with the coffee cup when there is none.
    void paintPicture(QPainter& p, const QRectF& box, const QPainterPath& clip, const QString& address,
                      int fallbackSize, const AppTheme& theme) const;
    void paintPromoMark(QPainter& p, QPointF topLeft, const AppTheme& theme) const;
    QPixmap coverPixmap(const QString& address, const QImage& image, QSize size, qreal ratio) const;
    QPixmap tilePicture(QSize size, const ProductTileRow& row, const ProductTileFacts& facts, const AppTheme& theme,
                        qreal ratio) const;

    PosState& m_state;
    const QList<ProductTileRow>& m_rows;
    bool m_list = false;
    QSize m_cell{maxTileWidth + gridGap, int(maxTileWidth / tileAspect) + gridGap};
    mutable QCache<QString, QPixmap> m_scaled; // pictures at the size they are drawn
    mutable QCache<QString, QPixmap> m_tiles;  // whole tiles as drawn
};
