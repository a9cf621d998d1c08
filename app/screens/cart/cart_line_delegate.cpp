/*
 * Paints a cart row in two layers: the action tiles at the right edge when the row is slid, then a
 * ready picture of its content, shifted by the list's offset. The picture comes from m_rows or is
 * drawn through paintContent(), which takes the wrapped texts from the model, places them with
 * CartLineGeometry and calls the part painters. Icons and button faces share a second store,
 * m_icons. Both stores are mutable because painting is const.
 */
#include "screens/cart/cart_line_delegate.h"

#include "l10n/app_localizations.h"
#include "models/cart_item.h"
#include "models/money_format.h"
#include "models/quantity_text.h"
#include "screens/cart/cart_line_geometry.h"
#include "screens/cart/cart_line_metrics.h"
#include "screens/cart/cart_line_text.h"
#include "screens/cart/cart_lines_list.h"
#include "screens/cart/cart_lines_model.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"

#include <QLinearGradient>
#include <QPainter>

namespace {
using M = CartLineMetrics;
} // namespace

CartLineDelegate::CartLineDelegate(PosState& state, CartLinesModel* model, CartLinesList* list)
    : QStyledItemDelegate(list), m_state(state), m_model(model), m_list(list)
{ }

QSize CartLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {option.rect.width(), m_model->heightOf(index.row())};
}

void CartLineDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QList<CartItem>& items = m_state.order().items();
    // The row number comes from the model but the line is read from the order, so a row the order
    // doesn't have is left unpainted instead of reading past the list.
    if (index.row() >= items.size())
        return;
    const CartItem& line = items.at(index.row());
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const QRect r = option.rect;
    const qreal offset = m_list->offsetOf(index.row());

    p->save();
    p->setClipRect(r);
    p->setRenderHint(QPainter::Antialiasing);
    // A negative offset is a row slid to the left. The tiles go first and unshifted: the
    // translation below moves the picture alone, and the picture then covers the part of them that
    // is not uncovered yet.
    if (offset < 0)
        paintTiles(p, r, line, theme);
    p->translate(offset, 0);
    p->drawPixmap(r.topLeft(), rowPicture(r.size(), line, theme));
    p->restore();
    // Drawn after restore(), so the rule stays in place while the row slides and lies over the
    // picture's last pixel line.
    if (m_list->hasRules()) {
        p->setPen(theme.panelBorder);
        p->drawLine(r.left() + M::padX, r.bottom(), r.right() - M::padX, r.bottom());
    }
}

// Wrapping and shaping a row's texts cost far more than copying the row, and rows are repainted
// often without changing (under each frame of a product's flight, when a line is added and the
// list moves): each look of a row is drawn once and then only copied. The key holds everything
// the row shows.
QPixmap CartLineDelegate::rowPicture(QSize size, const CartItem& line, const AppTheme& theme) const
{
    const MoneyFormat money = m_state.money();
    const qreal ratio = m_list->devicePixelRatioF();
    // An absent comment and an empty one give the same key, as neither is drawn. Anything added to
    // the row's look must be added here too, or an old picture keeps being shown.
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
    // Modifiers come last since their number varies. The raw price is in the key because
    // modifierText() writes a price whenever it is above zero: 0.001 may format like 0, yet the
    // row looks different.
    for (const CartItemModifier& modifier : line.selectedModifiers)
        parts << modifier.name << money.formatPrice(modifier.price) << QString::number(modifier.price, 'g', 12);
    // The control character keeps neighbouring fields apart: without it "ab" and "c" would give
    // the same key as "a" and "bc".
    const QString key = parts.join(QChar(0x1f));
    if (const QPixmap* cached = m_rows.object(key))
        return *cached;
    // Allocated in device pixels, while painting goes on in logical ones: a row of 400 by 90 at
    // ratio 2 becomes 800 by 180 pixels.
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect r(QPoint(0, 0), size);
        painter.fillRect(r, theme.card);
        paintContent(&painter, r, line, theme);
    }
    // The cost is four bytes per pixel: 800 by 180 gives 576,000, so 21 such rows fit the budget.
    // QCache refuses and deletes an object costing more than the whole budget, hence the cap. The
    // cache owns its copy and may evict it, so the local picture is what gets returned.
    m_rows.insert(key, new QPixmap(picture),
                  int(qMin<qint64>(qint64(picture.width()) * picture.height() * 4, rowBudget)));
    return picture;
}

// Drawing an icon costs paths and a scaled copy per call: each look is drawn once, at the
// screen's density, and then only copied.
const QPixmap& CartLineDelegate::icon(AppIcons::Kind kind, int size, const QColor& color) const
{
    const qreal ratio = m_list->devicePixelRatioF();
    // The "i" prefix keeps plain icons apart from the round buttons stored under "b" in the same
    // hash. With the ratio in the key, a window moved to a screen of another density gets new
    // pictures.
    const QString key = QStringLiteral("i%1/%2/%3/%4").arg(int(kind)).arg(size).arg(color.rgba()).arg(ratio);
    auto it = m_icons.find(key);
    if (it == m_icons.end())
        it = m_icons.insert(key, AppIcons::pixmap(kind, size, color, ratio));
    // The reference points into the hash and may dangle after the next insertion, so use it at
    // once and don't keep it.
    return *it;
}

// A round button face with its icon, centred on `target`, as the row's buttons look.
void CartLineDelegate::paintRoundButton(QPainter* p, const QRect& target, const QColor& face, AppIcons::Kind kind,
                                        int iconSize, const QColor& ink, int diameter) const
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
    // QRect::center() rounds down for even widths, which the added 1 makes up for: in a target 44
    // wide from x 0 the centre is 21, so a face of 32 starts at 6 and leaves 6 on both sides.
    p->drawPixmap(target.center().x() - diameter / 2 + 1, target.center().y() - diameter / 2 + 1, *it);
}

void CartLineDelegate::paintTiles(QPainter* p, const QRect& r, const CartItem& line, const AppTheme& theme) const
{
    const QList<CartLinesList::Tile> tiles = CartLinesList::tilesFor(line);
    // right() is the last pixel inside the row, so the added 1 gives the edge itself; the tiles
    // end flush there, the first one leftmost.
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
        const QFont font = M::font(theme, AppTheme::Type::small, true);
        p->setFont(font);
        p->drawText(QRect(box.left() + 2, box.center().y() + 4, box.width() - 4, 18), Qt::AlignCenter,
                    QFontMetrics(font).elidedText(label, Qt::ElideRight, box.width() - 4));
        x += CartLinesList::tileWidth;
    }
}

void CartLineDelegate::paintContent(QPainter* p, const QRect& r, const CartItem& line, const AppTheme& theme) const
{
    using T = AppTheme;
    // One text object feeds both the geometry and the painters, so the lines drawn are the ones
    // the places were worked out for.
    const CartLineText text = m_model->textOf(line);
    const CartLineGeometry g = CartLineGeometry::of(r, text);

    const QFont bold = M::font(theme, T::Type::body, true);
    const QFontMetrics boldMetrics(bold);
    paintName(p, g, text, theme, bold);
    paintOptions(p, g, text, line, theme);
    paintPriceRow(p, g, text, theme, M::font(theme, T::Type::small));
    paintRoundButton(p, g.discount, theme.brandSoft, AppIcons::Kind::percent, 16, theme.accent, 32);
    paintRoundButton(p, g.comment, T::tinted(theme.cartNote, T::Tint::soft), AppIcons::Kind::note, 16, theme.cartNote,
                     32);

    // The stepper: red minus, the quantity, green plus.
    paintRoundButton(p, g.minus, T::tinted(theme.statusOccupied, T::Tint::soft), AppIcons::Kind::minus, 18,
                     theme.statusOccupied, 34);
    paintRoundButton(p, g.plus, T::tinted(theme.statusFree, T::Tint::soft), AppIcons::Kind::plus, 18, theme.statusFree,
                     34);
    p->setFont(bold);
    p->setPen(theme.title);
    p->drawText(g.quantity, Qt::AlignCenter,
                boldMetrics.elidedText(quantityText(line.quantity), Qt::ElideRight, g.quantity.width()));
}

// Modifiers, each whole over as many lines as it needs, and the comment on one line.
void CartLineDelegate::paintOptions(QPainter* p, const CartLineGeometry& g, const CartLineText& text,
                                    const CartItem& line, const AppTheme& theme) const
{
    const QFont small = M::font(theme, AppTheme::Type::small);
    const int subWidth = g.content.width();
    // Moves down one subHeight per wrapped part, and so ends where the comment line belongs.
    int y = g.subTop;
    p->setFont(small);
    p->setPen(theme.textSecondary);
    for (const QStringList& modifier : text.modifiers) {
        for (const QString& part : modifier) {
            p->drawText(QRect(g.content.left(), y, subWidth, M::subHeight), Qt::AlignLeft | Qt::AlignVCenter, part);
            y += M::subHeight;
        }
    }
    // CartLineText::of() sets this flag only when the comment exists and isn't empty, so
    // line.comment can be dereferenced below as long as text was made from this same line.
    if (!text.comment)
        return;
    p->drawPixmap(g.content.left() + 2, y + 2, icon(AppIcons::Kind::note, 14, theme.cartNote));
    QFont italic = small;
    italic.setItalic(true);
    p->setFont(italic);
    p->setPen(theme.cartNote);
    const int room = subWidth - 20;
    p->drawText(QRect(g.content.left() + 20, y, room, M::subHeight), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(italic).elidedText(*line.comment, Qt::ElideRight, room));
}

// The total, the name's first line left of it, its further lines under it, then the serial
// chip after the name or on a line of its own.
void CartLineDelegate::paintName(QPainter* p, const CartLineGeometry& g, const CartLineText& text,
                                 const AppTheme& theme, const QFont& bold) const
{
    const QFontMetrics boldMetrics(bold);
    p->setFont(bold);
    p->setPen(theme.title);
    p->drawText(g.total, Qt::AlignRight | Qt::AlignVCenter, text.total);
    int y = g.content.top();
    int end = g.content.left();
    for (int i = 0; i < text.name.size(); ++i) {
        const int room = i == 0 ? text.nameRoom : g.content.width();
        p->drawText(QRect(g.content.left(), y, room, M::nameHeight), Qt::AlignLeft | Qt::AlignVCenter, text.name.at(i));
        end = g.content.left() + qMin(room, boldMetrics.horizontalAdvance(text.name.at(i)));
        y += M::nameHeight;
    }
    if (text.chip.isEmpty())
        return;
    // After the loop y is the bottom of the last name line, so a chip beside that line steps back
    // up. With two lines from y 0, y is 44: the chip lies at 24 beside the second line, or at 46
    // below it.
    const QRect box = text.chipBelow
        ? QRect(g.content.left(), y + 2, text.chipWidth, M::nameHeight - 4)
        : QRect(end + AppTheme::Space::sm, y - M::nameHeight + 2, text.chipWidth, M::nameHeight - 4);
    const QFont mono = M::serialFont(theme);
    p->setPen(Qt::NoPen);
    p->setBrush(theme.brandSoft);
    p->drawRoundedRect(box, 4, 4);
    p->setFont(mono);
    p->setPen(theme.accent);
    p->drawText(box.adjusted(AppTheme::Space::sm, 0, -AppTheme::Space::sm, 0), Qt::AlignCenter,
                QFontMetrics(mono).elidedText(text.chip, Qt::ElideRight, box.width() - 2 * AppTheme::Space::sm));
}

// The unit price and the discount chip.
void CartLineDelegate::paintPriceRow(QPainter* p, const CartLineGeometry& g, const CartLineText& text,
                                     const AppTheme& theme, const QFont& small) const
{
    // This must be the face CartLineText::of() measured discountWidth with, or the chip's text no
    // longer matches its box.
    const QFont chipFont = M::font(theme, AppTheme::Type::caption, true);
    const CartLineGeometry::PriceRow price = g.priceRow(text, small, chipFont);
    p->setFont(small);
    p->setPen(theme.textSecondary);
    p->drawText(price.unitBox, Qt::AlignLeft | Qt::AlignVCenter, price.unit);
    if (price.chip.isEmpty())
        return;
    p->setPen(Qt::NoPen);
    p->setBrush(AppTheme::tinted(theme.statusOccupied, AppTheme::Tint::soft));
    p->drawRoundedRect(price.chipBox, 4, 4);
    p->setFont(chipFont);
    p->setPen(theme.statusOccupied);
    p->drawText(price.chipBox, Qt::AlignCenter, price.chip);
}
