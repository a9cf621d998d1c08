#include "screens/cart/cart_lines_list.h"

#include "l10n/app_localizations.h"
#include "models/discount_type.h"
#include "models/money_format.h"
#include "models/quantity_text.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look_ring.h"
#include "ui/toast_layer.h"

#include <QAbstractListModel>
#include <QCache>
#include <QDateTime>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScroller>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <algorithm>

using T = AppTheme;

namespace {
constexpr int padX = T::Space::xl;
constexpr int padY = T::Space::md;
constexpr int nameHeight = 22;
constexpr int subHeight = 18;                   // a line of a modifier, or the comment
constexpr int zone = T::Size::touch;            // each button's touch area, square; its face is smaller
constexpr int toolHeight = zone;                // the price row and the stepper
constexpr int stepperWidth = 3 * zone;          // minus, quantity, plus
constexpr int stepperInk = stepperWidth - padX; // the stepper's width inside the row's padding
constexpr int slop = 10;                        // movement before a press becomes a drag
constexpr int rowBudget = 12 * 1024 * 1024;     // rows kept drawn: a few screens of them

QString identityOf(const CartItem& line)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(line.product.id)
        .arg(line.quantity, 0, 'g', 12)
        .arg(line.printedQuantity, 0, 'g', 12)
        .arg(line.comment.value_or(QString()))
        .arg(line.selectedModifiers.size());
}

bool hasComment(const CartItem& line) { return line.comment && !line.comment->isEmpty(); }

// The unit price and discount, which decide whether they need a line of their own.
QString priceKeyOf(const CartItem& line)
{
    return QStringLiteral("%1|%2|%3")
        .arg(line.product.price, 0, 'g', 12)
        .arg(line.discountValue, 0, 'g', 12)
        .arg(line.discountKind() ? int(*line.discountKind()) : -1);
}

QFont fontOf(const AppTheme& theme, int pixelSize, bool bold = false)
{
    QFont f(theme.fontFamily);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont serialFont(const AppTheme& theme)
{
    QFont mono = fontOf(theme, T::Type::caption);
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    return mono;
}

QString modifierText(const CartItemModifier& modifier, const MoneyFormat& money)
{
    QString text = QStringLiteral(" └ ") + modifier.name;
    if (modifier.price > 0)
        text += QStringLiteral(" (+") + money.formatPrice(modifier.price) + QLatin1Char(')');
    return text;
}

// The lines `text` takes when wrapped at word boundaries (anywhere in a run without any, as
// Khmer is written): the first `firstWidth` wide, the others `width`. No width yet: one line.
QStringList wrapped(const QString& text, const QFont& font, int firstWidth, int width)
{
    if (width <= 0 || QFontMetrics(font).horizontalAdvance(text) <= firstWidth)
        return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1, lines.isEmpty() ? firstWidth : width));
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// The discount a line's chip shows ("-10%", "-$1.50"), or nothing.
QString discountChipOf(const CartItem& line, const MoneyFormat& money)
{
    if (line.discountValue <= 0)
        return {};
    return line.discountKind() == DiscountType::percentage
        ? QStringLiteral("-%1%").arg(QString::number(line.discountValue, 'f', 0))
        : QStringLiteral("-") + money.formatPrice(line.discountValue);
}

// What a row writes, wrapped to the row's width so that the name (with its size) and every
// option stay whole; only the comment gives way at its end. The amounts are never cut: a unit
// price or discount with no room left of the buttons goes on a line of its own above them.
struct RowText {
    QString total;
    int totalWidth = 0;
    QString unit;          // the unit price
    int unitWidth = 0;     // as written
    QString discount;      // the discount chip's text, or empty
    int discountWidth = 0; // the chip with its padding
    bool priceLine = false;
    int nameRoom = 0; // the name's first line, left of the total
    QStringList name; // further lines run under the total
    QString chip;     // "SN: " and the serial number, or empty
    int chipWidth = 0;
    bool chipBelow = false; // on a line of its own under the name
    QList<QStringList> modifiers;
    bool comment = false;

    int nameLines() const { return int(name.size()) + (chipBelow ? 1 : 0); }
    int subLines() const
    {
        int lines = comment ? 1 : 0;
        for (const QStringList& modifier : modifiers)
            lines += int(modifier.size());
        return lines;
    }
    int height() const
    {
        return padY + nameLines() * nameHeight + subLines() * subHeight + (priceLine ? nameHeight : 0) + toolHeight
            + padY;
    }
};

RowText rowTextOf(const CartItem& line, const AppTheme& theme, const MoneyFormat& money, int contentWidth)
{
    RowText t;
    const QFont bold = fontOf(theme, T::Type::body, true);
    const QFontMetrics boldMetrics(bold);
    t.total = money.formatPrice(line.total(money.decimals()));
    t.totalWidth = qMax(stepperInk, boldMetrics.horizontalAdvance(t.total));
    t.nameRoom = qMax(1, contentWidth - t.totalWidth - T::Space::md);
    t.name = wrapped(line.productName(), bold, t.nameRoom, contentWidth);
    const QString serial = line.serialNumber.value_or(QString());
    if (!serial.isEmpty()) {
        t.chip = QStringLiteral("SN: ") + serial;
        const int room = t.name.size() == 1 ? t.nameRoom : contentWidth;
        t.chipWidth = qMin(QFontMetrics(serialFont(theme)).horizontalAdvance(t.chip) + 2 * T::Space::sm,
                           qMax(1, contentWidth / 2));
        t.chipBelow = boldMetrics.horizontalAdvance(t.name.constLast()) + T::Space::sm + t.chipWidth > room;
    }
    const QFont small = fontOf(theme, T::Type::small);
    for (const CartItemModifier& modifier : line.selectedModifiers)
        t.modifiers.append(wrapped(modifierText(modifier, money), small, contentWidth, contentWidth));
    t.comment = hasComment(line);
    t.unit = money.formatPrice(line.product.price);
    t.unitWidth = QFontMetrics(small).horizontalAdvance(t.unit);
    t.discount = discountChipOf(line, money);
    if (!t.discount.isEmpty())
        t.discountWidth =
            QFontMetrics(fontOf(theme, T::Type::caption, true)).horizontalAdvance(t.discount) + 2 * T::Space::sm;
    // Left of the five buttons, as geometryOf() places them; there the chip may go under the price.
    const int besideButtons = contentWidth + padX - 5 * zone - T::Space::xs;
    t.priceLine = qMax(t.unitWidth, t.discountWidth) > besideButtons;
    return t;
}

// Where each part of a row lies in a row at `r` (not slid). The buttons' touch areas are
// finger-sized and reach into the row's right padding; their faces are drawn smaller.
struct RowGeometry {
    QRect content;  // inside the paddings
    QRect total;    // right of the name's first line
    int subTop = 0; // the first line of the modifiers
    QRect price;    // the unit price and discount chip: left of the buttons, or a line above them
    QRect discount, comment;
    QRect minus, quantity, plus;
};

RowGeometry geometryOf(const QRect& r, const RowText& text)
{
    RowGeometry g;
    g.content = r.adjusted(padX, padY, -padX, -padY);
    const int toolsTop = g.content.bottom() - toolHeight + 1;
    g.plus = QRect(r.right() - zone + 1, toolsTop, zone, toolHeight);
    g.quantity = g.plus.translated(-zone, 0);
    g.minus = g.quantity.translated(-zone, 0);
    g.comment = g.minus.translated(-zone, 0);
    g.discount = g.comment.translated(-zone, 0);
    g.total = QRect(g.content.right() - text.totalWidth + 1, g.content.top(), text.totalWidth, nameHeight);
    g.subTop = g.content.top() + text.nameLines() * nameHeight;
    if (text.priceLine)
        g.price = QRect(g.content.left(), g.subTop + text.subLines() * subHeight, g.content.width(), nameHeight);
    else
        g.price =
            QRect(g.content.left(), toolsTop, qMax(0, g.discount.left() - T::Space::xs - g.content.left()), toolHeight);
    return g;
}

// Where the unit price and the discount chip are written, and what of them fits there. Left of
// the buttons, a chip that finds no room beside the price goes under it.
struct PriceRow {
    QRect unitBox;
    QString unit;
    QRect chipBox; // with the chip's padding
    QString chip;
};

PriceRow priceRowOf(const RowGeometry& g, const RowText& text, const QFont& small, const QFont& chipFont)
{
    PriceRow p;
    const int unitWidth = qMin(text.unitWidth, g.price.width());
    const bool stacked = !text.priceLine && text.discountWidth > g.price.width() - unitWidth - T::Space::sm;
    p.unitBox = stacked ? QRect(g.price.left(), g.price.top() + 1, unitWidth, 18)
                        : QRect(g.price.left(), g.price.top(), unitWidth, g.price.height());
    p.unit = QFontMetrics(small).elidedText(text.unit, Qt::ElideRight, g.price.width());
    if (text.discount.isEmpty())
        return p;
    const int x = stacked ? g.price.left() : g.price.left() + unitWidth + T::Space::sm;
    const int width = qMax(0, qMin(text.discountWidth, g.price.right() + 1 - x));
    p.chipBox = stacked ? QRect(x, g.price.bottom() - 18, width, 18) : QRect(x, g.price.center().y() - 9, width, 18);
    p.chip = QFontMetrics(chipFont).elidedText(text.discount, Qt::ElideRight, width - 4);
    return p;
}
} // namespace

// The order's lines as rows; the store is read when a row is measured or painted.
class CartLinesModel : public QAbstractListModel {
public:
    explicit CartLinesModel(PosState& state, QObject* parent) : QAbstractListModel(parent), m_state(state) { }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_heights.size()); }
    QVariant data(const QModelIndex&, int) const override { return {}; }

    // True when rows came at the end.
    bool sync()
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
            heights.append(i < m_shapes.size() && m_shapes.at(i) == shape ? m_heights.at(i) : measure(items.at(i)));
            shapes.append(std::move(shape));
        }
        m_shapes = shapes;
        const qsizetype old = m_heights.size();
        if (heights.size() > old && std::equal(m_heights.begin(), m_heights.end(), heights.begin())) {
            beginInsertRows({}, int(old), int(heights.size() - 1));
            m_heights = heights;
            endInsertRows();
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
        if (heights != m_heights) {
            m_heights = heights;
            emit layoutAboutToBeChanged();
            emit layoutChanged();
        } else if (!heights.isEmpty()) {
            emit dataChanged(index(0), index(int(heights.size()) - 1));
        }
        return false;
    }
    int heightOf(int row) const { return row >= 0 && row < m_heights.size() ? m_heights.at(row) : 0; }

    // The rows' width: their wrapped texts, and so their heights, follow it.
    void setRowWidth(int width)
    {
        if (width == m_rowWidth)
            return;
        m_rowWidth = width;
        m_measured.clear();
        m_shapes.clear();
        sync();
    }
    int contentWidth() const { return m_rowWidth - 2 * padX; }
    RowText textOf(const CartItem& line) const
    {
        return rowTextOf(line, T::forMode(m_state.settings().isDarkMode), m_state.money(), contentWidth());
    }

private:
    // What a row's height follows.
    struct Shape {
        QString name, serial, price;
        double total = 0;
        bool comment = false;
        QList<CartItemModifier> modifiers;
        bool operator==(const Shape&) const = default;
    };
    static Shape shapeOf(const CartItem& line)
    {
        return {line.productName(), line.serialNumber.value_or(QString()),
                priceKeyOf(line),   line.total(2),
                hasComment(line),   line.selectedModifiers};
    }

    // Wrapping costs a text layout per piece: a row's height is measured once per look of the
    // row and width, not at every change of the cart.
    int measure(const CartItem& line)
    {
        QString key = line.productName() + QChar(0x1f) + line.serialNumber.value_or(QString()) + QChar(0x1f)
            + QString::number(line.total(2), 'f', 2) + QChar(hasComment(line) ? u'c' : u'-') + priceKeyOf(line);
        for (const CartItemModifier& modifier : line.selectedModifiers)
            key += QChar(0x1f) + modifier.name + QChar(0x1e) + QString::number(modifier.price, 'g', 12);
        auto it = m_measured.constFind(key);
        if (it == m_measured.constEnd()) {
            if (m_measured.size() > 2000)
                m_measured.clear();
            it = m_measured.insert(key, textOf(line).height());
        }
        return *it;
    }

    PosState& m_state;
    QList<int> m_heights;
    QList<Shape> m_shapes; // beside m_heights
    int m_rowWidth = 0;
    QHash<QString, int> m_measured;
};

class CartLineDelegate : public QStyledItemDelegate {
public:
    CartLineDelegate(PosState& state, CartLinesList* list) : QStyledItemDelegate(list), m_state(state), m_list(list) { }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {option.rect.width(), m_list->m_model->heightOf(index.row())};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QList<CartItem>& items = m_state.order().items();
        if (index.row() >= items.size())
            return;
        const CartItem& line = items.at(index.row());
        const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
        const QRect r = option.rect;
        const qreal offset = m_list->offsetOf(index.row());

        p->save();
        p->setClipRect(r);
        p->setRenderHint(QPainter::Antialiasing);
        if (offset < 0)
            paintTiles(p, r, line, theme);
        p->translate(offset, 0);
        p->drawPixmap(r.topLeft(), rowPicture(r.size(), line, theme));
        p->restore();
        if (m_list->hasRules()) {
            p->setPen(theme.panelBorder);
            p->drawLine(r.left() + padX, r.bottom(), r.right() - padX, r.bottom());
        }
    }

private:
    // Wrapping and shaping a row's texts cost far more than copying the row, and rows are repainted
    // often without changing (under each frame of a product's flight, when a line is added and the
    // list moves): each look of a row is drawn once and then only copied. The key holds everything
    // the row shows.
    QPixmap rowPicture(QSize size, const CartItem& line, const AppTheme& theme) const
    {
        const MoneyFormat money = m_state.money();
        const qreal ratio = m_list->devicePixelRatioF();
        QStringList parts{line.productName(),
                          line.serialNumber.value_or(QString()),
                          money.formatPrice(line.total(money.decimals())),
                          money.formatPrice(line.product.price),
                          line.discountValue > 0 ? line.discountTypeText().value_or(QString()) : QString(),
                          QString::number(line.discountValue, 'g', 12),
                          quantityText(line.quantity),
                          line.comment.value_or(QString()),
                          QString::number(size.width()),
                          QString::number(size.height()),
                          QString::number(ratio),
                          theme.card.name(QColor::HexArgb)};
        for (const CartItemModifier& modifier : line.selectedModifiers)
            parts << modifier.name << money.formatPrice(modifier.price) << QString::number(modifier.price, 'g', 12);
        const QString key = parts.join(QChar(0x1f));
        if (const QPixmap* cached = m_rows.object(key))
            return *cached;
        QPixmap picture(size * ratio);
        picture.setDevicePixelRatio(ratio);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRect r(QPoint(0, 0), size);
            painter.fillRect(r, theme.card);
            paintContent(&painter, r, line, theme);
        }
        m_rows.insert(key, new QPixmap(picture),
                      int(qMin<qint64>(qint64(picture.width()) * picture.height() * 4, rowBudget)));
        return picture;
    }

    // Drawing an icon costs paths and a scaled copy per call: each look is drawn once, at the
    // screen's density, and then only copied.
    const QPixmap& icon(AppIcons::Kind kind, int size, const QColor& color) const
    {
        const qreal ratio = m_list->devicePixelRatioF();
        const QString key = QStringLiteral("i%1/%2/%3/%4").arg(int(kind)).arg(size).arg(color.rgba()).arg(ratio);
        auto it = m_icons.find(key);
        if (it == m_icons.end())
            it = m_icons.insert(key, AppIcons::pixmap(kind, size, color, ratio));
        return *it;
    }

    // A round button face with its icon, centred on `target`, as the row's buttons look.
    void paintRoundButton(QPainter* p, const QRect& target, const QColor& face, AppIcons::Kind kind, int iconSize,
                          const QColor& ink, int diameter) const
    {
        const qreal ratio = m_list->devicePixelRatioF();
        const QString key = QStringLiteral("b%1/%2/%3/%4/%5/%6")
                                .arg(int(kind))
                                .arg(iconSize)
                                .arg(ink.rgba())
                                .arg(face.rgba())
                                .arg(diameter)
                                .arg(ratio);
        auto it = m_icons.find(key);
        if (it == m_icons.end()) {
            QPixmap button(QSize(diameter, diameter) * ratio);
            button.setDevicePixelRatio(ratio);
            button.fill(Qt::transparent);
            QPainter painter(&button);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(face);
            painter.drawEllipse(QRectF(0, 0, diameter, diameter));
            const int offset = (diameter - iconSize) / 2;
            painter.drawPixmap(offset, offset, AppIcons::pixmap(kind, iconSize, ink, ratio));
            painter.end();
            it = m_icons.insert(key, button);
        }
        p->drawPixmap(target.center().x() - diameter / 2 + 1, target.center().y() - diameter / 2 + 1, *it);
    }

    void paintTiles(QPainter* p, const QRect& r, const CartItem& line, const AppTheme& theme) const
    {
        const QList<CartLinesList::Tile> tiles = CartLinesList::tilesFor(line);
        int x = r.right() + 1 - int(tiles.size()) * CartLinesList::tileWidth;
        for (CartLinesList::Tile tile : tiles) {
            const QRect box(x, r.top(), CartLinesList::tileWidth, r.height());
            QColor start = theme.slidePrintStart, end = theme.slidePrintEnd;
            AppIcons::Kind kind = AppIcons::Kind::print;
            QString label = QStringLiteral("Print");
            if (tile == CartLinesList::Tile::remove) {
                start = theme.slideDeleteStart;
                end = theme.slideDeleteEnd;
                kind = AppIcons::Kind::trash;
                label = ::tr(QStringLiteral("delete"));
            } else if (tile == CartLinesList::Tile::voidLine) {
                start = theme.slideVoidStart;
                end = theme.slideVoidEnd;
                kind = AppIcons::Kind::block;
                label = ::tr(QStringLiteral("void"));
            }
            QLinearGradient fill(box.topLeft(), box.bottomRight());
            fill.setColorAt(0, start);
            fill.setColorAt(1, end);
            p->fillRect(box, fill);
            p->drawPixmap(box.center().x() - 11, box.center().y() - 20, icon(kind, 22, theme.onBrand));
            p->setPen(theme.onBrand);
            const QFont font = fontOf(theme, T::Type::small, true);
            p->setFont(font);
            p->drawText(QRect(box.left() + 2, box.center().y() + 4, box.width() - 4, 18), Qt::AlignCenter,
                        QFontMetrics(font).elidedText(label, Qt::ElideRight, box.width() - 4));
            x += CartLinesList::tileWidth;
        }
    }

    void paintContent(QPainter* p, const QRect& r, const CartItem& line, const AppTheme& theme) const
    {
        const RowText text = m_list->m_model->textOf(line);
        const RowGeometry g = geometryOf(r, text);

        const QFont bold = fontOf(theme, T::Type::body, true);
        const QFontMetrics boldMetrics(bold);
        paintName(p, g, text, theme, bold);

        // Modifiers, each whole over as many lines as it needs, and the comment on one line.
        const QFont small = fontOf(theme, T::Type::small);
        const int subWidth = g.content.width();
        int y = g.subTop;
        p->setFont(small);
        p->setPen(theme.textSecondary);
        for (const QStringList& modifier : text.modifiers) {
            for (const QString& part : modifier) {
                p->drawText(QRect(g.content.left(), y, subWidth, subHeight), Qt::AlignLeft | Qt::AlignVCenter, part);
                y += subHeight;
            }
        }
        if (text.comment) {
            p->drawPixmap(g.content.left() + 2, y + 2, icon(AppIcons::Kind::note, 14, theme.cartNote));
            QFont italic = small;
            italic.setItalic(true);
            p->setFont(italic);
            p->setPen(theme.cartNote);
            const int room = subWidth - 20;
            p->drawText(QRect(g.content.left() + 20, y, room, subHeight), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(italic).elidedText(*line.comment, Qt::ElideRight, room));
        }

        paintPriceRow(p, g, text, theme, small);
        paintRoundButton(p, g.discount, theme.brandSoft, AppIcons::Kind::percent, 16, theme.accent, 32);
        paintRoundButton(p, g.comment, T::tinted(theme.cartNote, T::Tint::soft), AppIcons::Kind::note, 16,
                         theme.cartNote, 32);

        // The stepper: red minus, the quantity, green plus.
        paintRoundButton(p, g.minus, T::tinted(theme.statusOccupied, T::Tint::soft), AppIcons::Kind::minus, 18,
                         theme.statusOccupied, 34);
        paintRoundButton(p, g.plus, T::tinted(theme.statusFree, T::Tint::soft), AppIcons::Kind::plus, 18,
                         theme.statusFree, 34);
        p->setFont(bold);
        p->setPen(theme.title);
        p->drawText(g.quantity, Qt::AlignCenter,
                    boldMetrics.elidedText(quantityText(line.quantity), Qt::ElideRight, g.quantity.width()));
    }

    // The total, the name's first line left of it, its further lines under it, then the serial
    // chip after the name or on a line of its own.
    void paintName(QPainter* p, const RowGeometry& g, const RowText& text, const AppTheme& theme,
                   const QFont& bold) const
    {
        const QFontMetrics boldMetrics(bold);
        p->setFont(bold);
        p->setPen(theme.title);
        p->drawText(g.total, Qt::AlignRight | Qt::AlignVCenter, text.total);
        int y = g.content.top();
        int end = g.content.left();
        for (int i = 0; i < text.name.size(); ++i) {
            const int room = i == 0 ? text.nameRoom : g.content.width();
            p->drawText(QRect(g.content.left(), y, room, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                        text.name.at(i));
            end = g.content.left() + qMin(room, boldMetrics.horizontalAdvance(text.name.at(i)));
            y += nameHeight;
        }
        if (text.chip.isEmpty())
            return;
        const QRect box = text.chipBelow
            ? QRect(g.content.left(), y + 2, text.chipWidth, nameHeight - 4)
            : QRect(end + T::Space::sm, y - nameHeight + 2, text.chipWidth, nameHeight - 4);
        const QFont mono = serialFont(theme);
        p->setPen(Qt::NoPen);
        p->setBrush(theme.brandSoft);
        p->drawRoundedRect(box, 4, 4);
        p->setFont(mono);
        p->setPen(theme.accent);
        p->drawText(box.adjusted(T::Space::sm, 0, -T::Space::sm, 0), Qt::AlignCenter,
                    QFontMetrics(mono).elidedText(text.chip, Qt::ElideRight, box.width() - 2 * T::Space::sm));
    }

    // The unit price and the discount chip.
    void paintPriceRow(QPainter* p, const RowGeometry& g, const RowText& text, const AppTheme& theme,
                       const QFont& small) const
    {
        const QFont chipFont = fontOf(theme, T::Type::caption, true);
        const PriceRow price = priceRowOf(g, text, small, chipFont);
        p->setFont(small);
        p->setPen(theme.textSecondary);
        p->drawText(price.unitBox, Qt::AlignLeft | Qt::AlignVCenter, price.unit);
        if (price.chip.isEmpty())
            return;
        p->setPen(Qt::NoPen);
        p->setBrush(T::tinted(theme.statusOccupied, T::Tint::soft));
        p->drawRoundedRect(price.chipBox, 4, 4);
        p->setFont(chipFont);
        p->setPen(theme.statusOccupied);
        p->drawText(price.chipBox, Qt::AlignCenter, price.chip);
    }

    PosState& m_state;
    CartLinesList* m_list;
    mutable QHash<QString, QPixmap> m_icons;
    mutable QCache<QString, QPixmap> m_rows{rowBudget}; // whole rows as drawn
};

CartLinesList::CartLinesList(PosState& state, QWidget* parent) : QListView(parent), m_state(state)
{
    setObjectName(QStringLiteral("cartLines"));
    m_model = new CartLinesModel(state, this);
    setModel(m_model);
    setItemDelegate(new CartLineDelegate(state, this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    // The viewport lays its own ground (see paintEvent), so a change inside it, or the flight of
    // a product passing over it, repaints the rows alone and not every panel beneath them.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::TabFocus);
    Look::ownRing(this); // round the button the keyboard is on, not the whole list
    setMouseTracking(false);
    // The rows take sideways drags themselves, so the scroller is fed by hand.
    m_scroller = KineticScroll::manual(this);
    // The line at the top is the one a cashier works on next: notices leave it in view.
    ToastLayer::keepClear(this);
}

void CartLinesList::setRules(bool rules)
{
    if (m_rules == rules)
        return;
    m_rules = rules;
    viewport()->update();
}

QList<CartLinesList::Tile> CartLinesList::tilesFor(const CartItem& line)
{
    QList<Tile> tiles;
    if (line.printedQuantity == 0)
        tiles.append(Tile::remove);
    if (line.printedQuantity > 0 && line.quantity == line.printedQuantity)
        tiles.append(Tile::voidLine);
    if (line.quantity != line.printedQuantity)
        tiles.append(Tile::print);
    return tiles;
}

void CartLinesList::sync()
{
    // Rows whose line changed (or moved) start closed.
    const QList<CartItem>& items = m_state.order().items();
    for (auto it = m_slides.begin(); it != m_slides.end();) {
        if (it.key() >= items.size() || identityOf(items.at(it.key())) != it->identity
            || tilesFor(items.at(it.key())).size() != it->tiles)
            it = m_slides.erase(it);
        else
            ++it;
    }
    if (m_model->sync())
        scrollToBottom();
}

qreal CartLinesList::offsetOf(int row) const
{
    const auto it = m_slides.constFind(row);
    return it == m_slides.constEnd() ? 0 : it->offset;
}

void CartLinesList::setOffset(int row, qreal offset)
{
    const QList<CartItem>& items = m_state.order().items();
    if (row < 0 || row >= items.size())
        return;
    const CartItem& line = items.at(row);
    const int width = int(tilesFor(line).size()) * tileWidth;
    offset = qBound(qreal(-width), offset, qreal(0));
    if (offset == offsetOf(row))
        return;
    if (offset == 0)
        m_slides.remove(row);
    else
        m_slides.insert(row, {identityOf(line), int(tilesFor(line).size()), offset});
    viewport()->update(visualRect(m_model->index(row)));
}

QRect CartLinesList::partRect(int row, Part part, int tile) const
{
    const QList<CartItem>& items = m_state.order().items();
    if (row < 0 || row >= items.size())
        return {};
    const QRect r = visualRect(m_model->index(row));
    if (!r.isValid())
        return {};
    if (part == Part::tile) {
        const int count = int(tilesFor(items.at(row)).size());
        if (tile < 0 || tile >= count || offsetOf(row) > -count * tileWidth) // only an open row's tiles
            return {};
        return QRect(r.right() + 1 - (count - tile) * tileWidth, r.top(), tileWidth, r.height());
    }
    const RowGeometry g = geometryOf(r, m_model->textOf(items.at(row)));
    QRect target;
    switch (part) {
    case Part::minus: target = g.minus; break;
    case Part::quantity: target = g.quantity; break;
    case Part::plus: target = g.plus; break;
    case Part::discount: target = g.discount; break;
    case Part::comment: target = g.comment; break;
    default: return {};
    }
    // The finger's target reaches past the drawn face, within the row.
    return target.adjusted(0, -T::Space::xs, 0, T::Space::xs).intersected(r).translated(int(offsetOf(row)), 0);
}

void CartLinesList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool gliding = m_scroller->state() == QScroller::Scrolling;
    m_pressAt = event->position().toPoint();
    m_pressRow = indexAt(m_pressAt).row();
    m_gesture = gliding ? Gesture::stopper : Gesture::undecided;
    m_scroller->handleInput(QScroller::InputPress, event->position(), event->timestamp());
}

void CartLinesList::mouseMoveEvent(QMouseEvent* event)
{
    if (m_gesture == Gesture::none)
        return;
    const QPoint delta = event->position().toPoint() - m_pressAt;
    if (m_gesture == Gesture::undecided || m_gesture == Gesture::stopper) {
        if (qAbs(delta.x()) > slop && qAbs(delta.x()) > qAbs(delta.y()) && m_pressRow >= 0) {
            m_gesture = Gesture::slide;
            m_slideStart = offsetOf(m_pressRow);
            // The scroller saw only the press: let it go quietly.
            m_scroller->handleInput(QScroller::InputRelease, QPointF(m_pressAt), event->timestamp());
        } else if (qAbs(delta.y()) > slop) {
            m_gesture = Gesture::scroll;
        }
    }
    if (m_gesture == Gesture::slide) {
        setOffset(m_pressRow, m_slideStart + delta.x());
        return;
    }
    m_scroller->handleInput(QScroller::InputMove, event->position(), event->timestamp());
}

void CartLinesList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_gesture == Gesture::none)
        return;
    const Gesture gesture = m_gesture;
    m_gesture = Gesture::none;
    if (gesture == Gesture::slide) {
        // Open past half the tiles' width, else closed; the speed plays no part.
        const QList<CartItem>& items = m_state.order().items();
        if (m_pressRow < items.size()) {
            const int width = int(tilesFor(items.at(m_pressRow)).size()) * tileWidth;
            setOffset(m_pressRow, -offsetOf(m_pressRow) >= width / 2.0 ? -width : 0);
        }
        return;
    }
    m_scroller->handleInput(QScroller::InputRelease, event->position(), event->timestamp());
    if (gesture == Gesture::undecided)
        tapAt(event->position().toPoint());
}

void CartLinesList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second tap is a tap like the first.
    mousePressEvent(event);
}

void CartLinesList::paintEvent(QPaintEvent* event)
{
    // The ground the panel's style would have painted beneath the rows: the card.
    {
        QPainter painter(viewport());
        const QColor ground = T::forMode(m_state.settings().isDarkMode).card;
        for (const QRect& r : event->region())
            painter.fillRect(r, ground);
    }
    QListView::paintEvent(event);
    if (const auto stop = keyboardPart(); stop && Look::ringShown(this)) {
        // The drawn face, without the room the finger gets above and below it.
        const QRectF face = QRectF(partRect(stop->first, stop->second)).adjusted(0, T::Space::xs, 0, -T::Space::xs);
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(T::forMode(m_state.settings().isDarkMode).focusRing, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(face.adjusted(-1.5, -1.5, 1.5, 1.5), T::Radius::small, T::Radius::small);
    }
}

QList<QPair<int, CartLinesList::Part>> CartLinesList::keyStops() const
{
    QList<QPair<int, Part>> stops;
    for (int row = 0; row < m_state.order().items().size(); ++row) {
        QList<QPair<int, Part>> parts;
        for (Part part : {Part::discount, Part::comment, Part::minus, Part::plus})
            if (!partRect(row, part).isEmpty())
                parts.append({row, part});
        std::stable_sort(parts.begin(), parts.end(), [&](const auto& a, const auto& b) {
            return partRect(row, a.second).left() < partRect(row, b.second).left();
        });
        stops.append(parts);
    }
    return stops;
}

std::optional<QPair<int, CartLinesList::Part>> CartLinesList::keyboardPart() const
{
    if (!m_keyStop || m_keyStop->first >= m_state.order().items().size())
        return std::nullopt;
    return m_keyStop;
}

void CartLinesList::keyTo(const QPair<int, Part>& stop)
{
    m_keyStop = stop;
    scrollTo(m_model->index(stop.first));
    viewport()->update();
}

void CartLinesList::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Tab comes in at the first button and Backtab at the last; otherwise the list is back where
    // it was.
    const QList<QPair<int, Part>> stops = keyStops();
    const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (!stops.isEmpty() && (tabbed || !stops.contains(m_keyStop.value_or(QPair<int, Part>{-1, Part::none}))))
        keyTo(event->reason() == Qt::BacktabFocusReason ? stops.last() : stops.first());
    viewport()->update();
}

bool CartLinesList::focusNextPrevChild(bool next)
{
    const QList<QPair<int, Part>> stops = keyStops();
    const qsizetype at = m_keyStop ? stops.indexOf(*m_keyStop) : -1;
    if (hasFocus() && at >= 0) {
        const qsizetype to = at + (next ? 1 : -1);
        if (to >= 0 && to < stops.size()) {
            keyTo(stops.at(to));
            return true;
        }
    }
    return QListView::focusNextPrevChild(next); // past the last (or before the first): on to the next control
}

void CartLinesList::keyPressEvent(QKeyEvent* event)
{
    const QList<QPair<int, Part>> stops = keyStops();
    const qsizetype at = m_keyStop ? stops.indexOf(*m_keyStop) : -1;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A first key after a tap only shows where the keyboard is.
        if (at >= 0 && !event->isAutoRepeat() && Look::ringWasShown(this))
            emit partTapped(m_keyStop->first, m_keyStop->second);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (at >= 0) {
            const qsizetype to = at + (event->key() == Qt::Key_Right ? 1 : -1);
            if (to >= 0 && to < stops.size())
                keyTo(stops.at(to));
        }
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The same button of the row above or below.
        if (at >= 0) {
            const QPair<int, Part> to{m_keyStop->first + (event->key() == Qt::Key_Down ? 1 : -1), m_keyStop->second};
            if (stops.contains(to))
                keyTo(to);
        }
        return;
    default: QWidget::keyPressEvent(event); return; // the sale screen's own keys (a scan) go on up
    }
}

void CartLinesList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Rows are as wide as the list; their texts wrap to it, which may change their heights.
    m_model->setRowWidth(viewport()->width());
    doItemsLayout();
}

QList<QStringList> CartLinesList::shownText(int row) const
{
    const QList<CartItem>& items = m_state.order().items();
    if (row < 0 || row >= items.size())
        return {};
    const RowText text = m_model->textOf(items.at(row));
    QList<QStringList> pieces{text.name};
    pieces.append(text.modifiers);
    return pieces;
}

QList<CartLinesList::Amount> CartLinesList::amountsShown(int row) const
{
    const QList<CartItem>& items = m_state.order().items();
    const QRect r = row >= 0 && row < items.size() ? visualRect(m_model->index(row)) : QRect();
    if (!r.isValid())
        return {};
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    const RowText text = m_model->textOf(items.at(row));
    const RowGeometry g = geometryOf(r, text);
    const QFont small = fontOf(theme, T::Type::small);
    const QFont chipFont = fontOf(theme, T::Type::caption, true);
    const PriceRow price = priceRowOf(g, text, small, chipFont);
    const int slide = int(offsetOf(row));
    QList<Amount> amounts{{g.total.translated(slide, 0), text.total, fontOf(theme, T::Type::body, true)},
                          {price.unitBox.translated(slide, 0), price.unit, small}};
    if (!price.chip.isEmpty())
        amounts.append({price.chipBox.translated(slide, 0), price.chip, chipFont});
    return amounts;
}

void CartLinesList::tapAt(const QPoint& pos)
{
    const int row = indexAt(pos).row();
    if (row < 0)
        return;
    const QList<CartItem>& items = m_state.order().items();
    const QList<Tile> tiles = tilesFor(items.at(row));
    for (int i = 0; i < tiles.size(); ++i) {
        if (partRect(row, Part::tile, i).contains(pos)) {
            emit tileTapped(row, tiles.at(i));
            return;
        }
    }
    for (Part part : {Part::minus, Part::quantity, Part::plus, Part::discount, Part::comment}) {
        if (partRect(row, part).contains(pos)) {
            emit partTapped(row, part);
            return;
        }
    }
}
