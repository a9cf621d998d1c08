#pragma once

#include "models/cart_item_modifier.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

class PosState;
struct CartItem;
struct CartLineText;

// The order's lines as rows of the cart's list, each with its height; the store is read when a
// row is measured or painted.
class CartLinesModel : public QAbstractListModel {
    Q_DISABLE_COPY_MOVE(CartLinesModel)
public:
    CartLinesModel(PosState& state, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_heights.size()); }
    QVariant data(const QModelIndex&, int) const override { return {}; }

    // Re-reads the order's lines. True when rows came at the end.
    bool sync();
    int heightOf(int row) const { return row >= 0 && row < m_heights.size() ? m_heights.at(row) : 0; }

    // The rows' width: their wrapped texts, and so their heights, follow it.
    void setRowWidth(int width);
    int contentWidth() const;
    CartLineText textOf(const CartItem& line) const;

    // The unit price and discount, which decide whether they need a line of their own.
    static QString priceKeyOf(const CartItem& line);

private:
    // What a row's height follows.
    struct Shape {
        QString name, serial, price;
        double total = 0;
        bool comment = false;
        QList<CartItemModifier> modifiers;
        bool operator==(const Shape&) const = default;
    };
    static Shape shapeOf(const CartItem& line);
    int measure(const CartItem& line);

    PosState& m_state;
    QList<int> m_heights;
    QList<Shape> m_shapes; // beside m_heights
    int m_rowWidth = 0;
    QHash<QString, int> m_measured;
};
