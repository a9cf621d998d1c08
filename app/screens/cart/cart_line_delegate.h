#pragma once

#include "ui/kit/app_icons.h"

#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

class CartLinesList;
class CartLinesModel;
class PosState;
struct AppTheme;
struct CartItem;
struct CartLineGeometry;
struct CartLineText;

// Paints the cart's rows: the name with its total and serial, the options and the comment, the
// unit price and discount, the round buttons and the stepper, and the tiles a slid row uncovers.
class CartLineDelegate : public QStyledItemDelegate {
    Q_DISABLE_COPY_MOVE(CartLineDelegate)
public:
    CartLineDelegate(PosState& state, CartLinesModel* model, CartLinesList* list);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Whole rows drawn, kept within this many bytes: a few screens of them.
    static constexpr int rowBudget = 12 * 1024 * 1024;

private:
    QPixmap rowPicture(QSize size, const CartItem& line, const AppTheme& theme) const;
    const QPixmap& icon(AppIcons::Kind kind, int size, const QColor& color) const;
    void paintRoundButton(QPainter* p, const QRect& target, const QColor& face, AppIcons::Kind kind, int iconSize,
                          const QColor& ink, int diameter) const;
    void paintTiles(QPainter* p, const QRect& r, const CartItem& line, const AppTheme& theme) const;
    void paintContent(QPainter* p, const QRect& r, const CartItem& line, const AppTheme& theme) const;
    void paintOptions(QPainter* p, const CartLineGeometry& g, const CartLineText& text, const CartItem& line,
                      const AppTheme& theme) const;
    void paintName(QPainter* p, const CartLineGeometry& g, const CartLineText& text, const AppTheme& theme,
                   const QFont& bold) const;
    void paintPriceRow(QPainter* p, const CartLineGeometry& g, const CartLineText& text, const AppTheme& theme,
                       const QFont& small) const;

    PosState& m_state;
    CartLinesModel* m_model;
    CartLinesList* m_list;
    mutable QHash<QString, QPixmap> m_icons;
    mutable QCache<QString, QPixmap> m_rows{rowBudget}; // whole rows as drawn
};
