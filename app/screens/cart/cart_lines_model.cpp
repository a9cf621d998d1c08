/*
 * Keeps one height per order line and tells the view about changes with the narrowest signal that
 * fits. sync compares each line's shape with the last one, measures where it differs, and then
 * announces added rows, a reset, a new layout or a repaint. Heights depend on the row width, so
 * setRowWidth throws away what was measured and syncs again.
 */
#include "screens/cart/cart_lines_model.h"

#include "models/cart_item.h"
#include "models/money_format.h"
#include "screens/cart/cart_line_metrics.h"
#include "screens/cart/cart_line_text.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"

#include <algorithm>

CartLinesModel::CartLinesModel(PosState& state, QObject* parent) : QAbstractListModel(parent), m_state(state) { }

// A price of 12.5 with no discount gives "12.5|0|-1", where -1 marks a missing kind.
QString CartLinesModel::priceKeyOf(const CartItem& line)
{
    return QStringLiteral("%1|%2|%3")
        .arg(line.product.price, 0, 'g', 12)
        .arg(line.discountValue, 0, 'g', 12)
        .arg(line.discountKind() ? int(*line.discountKind()) : -1);
}

bool CartLinesModel::sync()
{
    const QList<CartItem>& items = m_state.order().items();
    QList<int> heights;
    QList<Shape> shapes;
    heights.reserve(items.size());
    shapes.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // A line whose texts are as they were keeps its height: a tap on a long order
        // measures only the line it changed.
        Shape shape = shapeOf(items.at(i));
        // Shapes are compared by position. After a removal the later rows no longer match, but
        // measure may still know their heights.
        heights.append(i < m_shapes.size() && m_shapes.at(i) == shape ? m_heights.at(i) : measure(items.at(i)));
        shapes.append(std::move(shape));
    }
    m_shapes = shapes;
    const qsizetype old = m_heights.size();
    // Old heights of 60 and 80 followed by 60, 80, 60 count as one row added at the end.
    if (heights.size() > old && std::equal(m_heights.begin(), m_heights.end(), heights.begin())) {
        beginInsertRows({}, int(old), int(heights.size() - 1));
        m_heights = heights;
        endInsertRows();
        // Equal heights do not prove equal lines, so the older rows are repainted too.
        if (old > 0)
            emit dataChanged(index(0), index(int(old) - 1));
        return true;
    }
    if (heights.size() != old) {
        beginResetModel();
        m_heights = heights;
        endResetModel();
        return false;
    }
    // Same number of rows but other heights: the view has to place them again.
    if (heights != m_heights) {
        m_heights = heights;
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    } else if (!heights.isEmpty()) {
        emit dataChanged(index(0), index(int(heights.size()) - 1));
    }
    return false;
}

void CartLinesModel::setRowWidth(int width)
{
    if (width == m_rowWidth)
        return;
    m_rowWidth = width;
    // The keys do not contain the width, so heights from the old width would otherwise be found
    // again.
    m_measured.clear();
    m_shapes.clear();
    sync();
}

int CartLinesModel::contentWidth() const { return m_rowWidth - 2 * CartLineMetrics::padX; }

CartLineText CartLinesModel::textOf(const CartItem& line) const
{
    return CartLineText::of(line, AppTheme::forMode(m_state.settings().isDarkMode), m_state.money(), contentWidth());
}

// A comment counts just as present or absent, so editing its text needs no new height.
CartLinesModel::Shape CartLinesModel::shapeOf(const CartItem& line)
{
    return {line.productName(), line.serialNumber.value_or(QString()), priceKeyOf(line),
            line.total(2),      CartLineText::hasComment(line),        line.selectedModifiers};
}

// Wrapping costs a text layout per piece: a row's height is measured once per look of the row
// and width, not at every change of the cart.
int CartLinesModel::measure(const CartItem& line)
{
    // The separators keep neighbouring fields apart, so "ab" with "c" differs from "a" with "bc".
    QString key = line.productName() + QChar(0x1f) + line.serialNumber.value_or(QString()) + QChar(0x1f)
        + QString::number(line.total(2), 'f', 2) + QChar(CartLineText::hasComment(line) ? u'c' : u'-')
        + priceKeyOf(line);
    for (const CartItemModifier& modifier : line.selectedModifiers)
        key += QChar(0x1f) + modifier.name + QChar(0x1e) + QString::number(modifier.price, 'g', 12);
    auto it = m_measured.constFind(key);
    if (it == m_measured.constEnd()) {
        // Bounds the memory; emptying it costs no more than measuring again.
        if (m_measured.size() > 2000)
            m_measured.clear();
        it = m_measured.insert(key, textOf(line).height());
    }
    return *it;
}
