/*
 * Paints the product tiles of the sale screen, as grid cards or as list rows. For each item
 * paint() gathers the current facts, such as prices and stock, and asks tilePicture for a finished
 * pixmap, which is either copied from a cache or drawn by paintTile or paintRow. Both of these
 * draw the product picture through paintPicture, which takes the scaled and cropped image from a
 * second cache. The m_list flag picks the form in the geometry, the drawing and the cache key
 * alike. The focus ring is added on top and is not part of the cached pixmap.
 */
#include "screens/sale/product_tile_delegate.h"

#include "l10n/app_localizations.h"
#include "screens/sale/product_tile_facts.h"
#include "services/picture_loader.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringBuilder>

namespace {
// Both budgets are in bytes, at 4 bytes a pixel. A picture of 200 x 200 device pixels costs
// 160,000 bytes, so about 314 of them fit into these 48 MiB.
constexpr int kScaledBudget = 48 * 1024 * 1024;
constexpr int kTileBudget = 24 * 1024 * 1024; // about a hundred grid tiles
constexpr int kTextMargin = 10;               // round the grid tile's name and prices
constexpr int kRowTextGap = 12;               // between the row's picture and its text
constexpr int kMarkInset = 8;                 // the promotion mark from the picture's corner
constexpr int kMarkType = 8;                  // the promotion mark's type size
constexpr int kFallbackIcon = 40;             // the coffee cup of a tile without picture
constexpr int kRowFallbackIcon = 26;

// Sizes are set in pixels and not in points, so the text keeps its proportion to the fixed pixel
// boxes it is drawn in.
QFont typeFace(const AppTheme& theme, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font(theme.fontFamily);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Rounds only the upper corners, because the picture's lower edge meets the text block in a
// straight line. Each arc is a quarter of a circle 2 * radius wide: the first turns clockwise from
// the left side (180 degrees) to the top, the second from the top (90 degrees) to the right side.
QPainterPath roundedTop(const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(r.right() - radius, r.top());
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

QPainterPath rounded(const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Draws one line of text left or right aligned in `box`, elided to it; answers its width.
qreal drawLine(QPainter& p, const QRectF& box, const QString& text, Qt::Alignment align, bool struck = false)
{
    // Measures with the painter's current font, so callers set font and pen first. The width
    // answered is that of the shortened text, which lets them place the next item right beside it.
    const QFontMetricsF metrics(p.font());
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    p.drawText(box, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    const qreal width = metrics.horizontalAdvance(shown);
    // The strike covers just the visible text. For a right-aligned text 50 px wide in a box ending
    // at x = 200, it runs from 150 to 200, in the text's own pen.
    if (struck && !shown.isEmpty()) {
        const qreal x = align & Qt::AlignRight ? box.right() - width : box.left();
        const qreal y = box.center().y() + 0.5;
        p.drawLine(QPointF(x, y), QPointF(x + width, y));
    }
    return width;
}
} // namespace

ProductTileDelegate::ProductTileDelegate(PosState& state, const QList<ProductTileRow>& rows, QObject* parent)
    : QStyledItemDelegate(parent), m_state(state), m_rows(rows)
{
    m_scaled.setMaxCost(kScaledBudget);
    m_tiles.setMaxCost(kTileBudget);
}

// Each cell gives up half the gap on each side, so two neighbours together make the whole: a gap
// of 12 is 6 + 6. The halves are integers, so an odd gap comes out 1 px smaller. List rows keep
// the full width of the cell.
QRect ProductTileDelegate::tileIn(const QRect& cell) const
{
    if (m_list)
        return cell.adjusted(0, rowGap / 2, 0, -rowGap / 2);
    return cell.adjusted(gridGap / 2, gridGap / 2, -gridGap / 2, -gridGap / 2);
}

QSize ProductTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return m_cell; }

void ProductTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view may ask for an index that has no row in the list, and an invalid index reports row
    // -1; such items are left unpainted.
    if (index.row() < 0 || index.row() >= m_rows.size())
        return;
    const ProductTileRow& row = m_rows.at(index.row());
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const QRect tile = tileIn(option.rect);
    QPainter& p = *painter;
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The facts are worked out anew at each paint and go into the cache key, so a changed price or
    // status shows at the next repaint without anyone emptying the cache.
    p.drawPixmap(tile.topLeft(),
                 tilePicture(tile.size(), row, ProductTileFacts::of(m_state, row.product), theme, ratio));
    // Drawn over the copied pixmap, so moving the focus needs no second cached version of the
    // tile. The painter belongs to the view, hence the save and restore around the changed pen,
    // brush and render hint.
    if (option.state & QStyle::State_HasFocus) {
        // Where the keyboard is: Enter picks this product.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const qreal radius = m_list ? AppTheme::Radius::small : AppTheme::Radius::tile;
        p.setPen(QPen(theme.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(tile).adjusted(1, 1, -1, -1), radius, radius);
        p.restore();
    }
}

// Shaping a tile's texts and clipping its picture cost far more than copying it, and the tiles are
// repainted often without changing (under each frame of a product's flight, on every scroll): each
// look of a tile is drawn once and then only copied. The key holds everything the tile shows.
QPixmap ProductTileDelegate::tilePicture(QSize size, const ProductTileRow& row, const ProductTileFacts& facts,
                                         const AppTheme& theme, qreal ratio) const
{
    PictureLoader& loader = PictureLoader::instance();
    // p is loaded, f failed, and - neither so far. When a picture arrives the key changes from -
    // to p, and the tile is drawn afresh in place of the cached one with the plain plate.
    const QChar pictureState =
        loader.picture(row.address).isNull() ? (loader.hasFailed(row.address) ? u'f' : u'-') : u'p';
    // Built in one piece: the key is made for every tile at every repaint.
    const QChar cut(0x1f);
    // The separator keeps neighbouring parts apart: without it, id 1 with the name "2x" and id 12
    // with the name "x" would share a key. The card colour stands for the whole theme, so two
    // modes must differ in it. Whatever paintTile or paintRow newly comes to depend on has to be
    // added here, or outdated tiles would be shown.
    const QString key = QString::number(row.product.id) % cut % row.product.name % cut % row.address % cut
        % pictureState % cut % QString::number(size.width()) % cut % QString::number(size.height()) % cut
        % QString::number(ratio) % cut % (m_list ? u'l' : u'g') % cut % theme.card.name(QColor::HexArgb) % cut
        % (facts.promotion ? u'p' : u'-') % cut % (facts.outOfStock ? u'o' : u'-') % cut % facts.priceText % cut
        % facts.promotionPriceText % cut % (m_list ? facts.listStatus : facts.gridStatus) % cut
        % AppLocalizations::current().languageCode();
    if (const QPixmap* cached = m_tiles.object(key))
        return *cached;
    // The pixmap is made in device pixels: a tile of 180 x 200 at a ratio of 1.5 becomes 270 x
    // 300. With the ratio set on it, the drawing code goes on working in logical pixels.
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content; the transparent fill also lets the view's background
    // show outside the rounded corners.
    picture.fill(Qt::transparent);
    {
        // This painter ends with the block, so nothing is still drawing on the pixmap when it is
        // copied into the cache and returned.
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect tile(QPoint(0, 0), size);
        if (m_list)
            paintRow(p, tile, row, facts, theme);
        else
            paintTile(p, tile, row, facts, theme);
    }
    // QCache takes ownership and at once deletes an entry that costs more than the whole budget.
    // Capping the cost lets even a huge tile be kept, at the price of pushing out the others. The
    // product is formed in 64 bits so that it cannot overflow an int.
    m_tiles.insert(key, new QPixmap(picture),
                   int(qMin<qint64>(qint64(picture.width()) * picture.height() * 4, kTileBudget)));
    return picture;
}

// Works from back to front: card, picture, promotion mark, texts, and last the sold-out veil,
// which has to dim everything beneath it.
void ProductTileDelegate::paintTile(QPainter& p, const QRect& tile, const ProductTileRow& row,
                                    const ProductTileFacts& facts, const AppTheme& theme) const
{
    const qreal radius = AppTheme::Radius::tile;
    p.setPen(Qt::NoPen);
    p.setBrush(theme.card);
    p.drawRoundedRect(QRectF(tile), radius, radius);

    // The picture gets the height left above the text block. In a tile lower than that block the
    // height becomes 0, and paintPicture then draws nothing.
    const QRectF picture(tile.left(), tile.top(), tile.width(), qMax(0, tile.height() - textBlock));
    paintPicture(p, picture, roundedTop(picture, radius), row.address, kFallbackIcon, theme);
    if (facts.promotion)
        paintPromoMark(p, picture.topLeft() + QPointF(kMarkInset, kMarkInset), theme);
    paintTileText(p, tile, picture, row, facts, theme);

    if (facts.outOfStock) {
        // The texts leave their pen set; without this reset the veil would get an outline in that
        // colour.
        p.setPen(Qt::NoPen);
        p.setBrush(theme.soldOutVeil);
        p.drawRoundedRect(QRectF(tile), radius, radius);
        p.setFont(typeFace(theme, AppTheme::Type::small, QFont::Bold));
        p.setPen(theme.onBrand);
        p.drawText(QRectF(tile), Qt::AlignCenter, ::tr(QStringLiteral("out_of_stock_caps")));
    }
}

// The name, and at the foot the prices at the left and the status text at the right.
void ProductTileDelegate::paintTileText(QPainter& p, const QRect& tile, const QRectF& picture,
                                        const ProductTileRow& row, const ProductTileFacts& facts,
                                        const AppTheme& theme) const
{
    const qreal left = tile.left() + kTextMargin;
    const qreal width = tile.width() - 2 * kTextMargin;
    const QRectF nameLine(left, picture.bottom() + kTextMargin, width, 20);
    p.setFont(typeFace(theme, AppTheme::Type::body, QFont::Bold));
    p.setPen(theme.title);
    drawLine(p, nameLine, row.product.name, Qt::AlignLeft);

    // Prices stand at the left of the block's foot, the status text at its right.
    const qreal foot = tile.bottom() + 1 - kTextMargin;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 in the foot. For a tile
    // 200 px high starting at 0, the foot is at 190 and this line spans 172 to 190.
    const QRectF lastLine(left, foot - 18, width, 18);
    qreal priceWidth = 0;
    if (!facts.priceText.isEmpty()) {
        if (facts.promotion) {
            p.setFont(typeFace(theme, 10));
            p.setPen(theme.textMuted);
            // The old price stands struck out on its own line above the promotion price. Its width
            // is not kept, because only the price on the last line competes with the status text
            // for room.
            drawLine(p, QRectF(left, lastLine.top() - 14, width, 14), facts.priceText, Qt::AlignLeft, true);
            p.setFont(typeFace(theme, AppTheme::Type::label, QFont::ExtraBold));
            p.setPen(theme.promotion);
            priceWidth = drawLine(p, lastLine, facts.promotionPriceText, Qt::AlignLeft);
        } else {
            p.setFont(typeFace(theme, AppTheme::Type::label, QFont::ExtraBold));
            p.setPen(theme.price);
            priceWidth = drawLine(p, lastLine, facts.priceText, Qt::AlignLeft);
        }
    }
    if (!facts.gridStatus.isEmpty()) {
        p.setFont(typeFace(theme, 10));
        p.setPen(theme.textMuted);
        // The status gets what the price leaves over. A long text is therefore shortened and does
        // not run into the price.
        const qreal room = width - priceWidth - AppTheme::Space::xs;
        drawLine(p, QRectF(lastLine.right() - room, lastLine.top(), room, lastLine.height()), facts.gridStatus,
                 Qt::AlignRight);
    }
}

void ProductTileDelegate::paintRow(QPainter& p, const QRect& tile, const ProductTileRow& row,
                                   const ProductTileFacts& facts, const AppTheme& theme) const
{
    p.setPen(Qt::NoPen);
    p.setBrush(theme.card);
    p.drawRoundedRect(QRectF(tile), AppTheme::Radius::small, AppTheme::Radius::small);

    const QRectF picture(tile.left() + rowPadding, tile.top() + (tile.height() - rowPicture) / 2.0, rowPicture,
                         rowPicture);
    p.setBrush(theme.tilePlate);
    p.drawRoundedRect(picture, 6, 6);
    paintPicture(p, picture, rounded(picture, AppTheme::Radius::small), row.address, kRowFallbackIcon, theme);

    const qreal left = picture.right() + kRowTextGap;
    // QRect::right() is the last column inside, while QRectF::right() used for the picture is the
    // true edge, so only the tile's side needs the + 1.
    const qreal right = tile.right() + 1 - rowPadding - AppTheme::Space::xs;
    const qreal width = right - left;
    const QRectF first(left, picture.top(), width, rowPicture / 2.0);
    const QRectF second(left, first.bottom(), width, rowPicture / 2.0);

    // Second line: prices at the right end, the status text in what is left.
    qreal used = 0;
    if (!facts.priceText.isEmpty()) {
        const QFont strong = typeFace(theme, AppTheme::Type::body, QFont::ExtraBold);
        p.setFont(strong);
        p.setPen(facts.promotion ? theme.promotion : theme.price);
        // The price in force takes the far right end, and its width decides where the old price
        // may end.
        used = drawLine(p, second, facts.promotion ? facts.promotionPriceText : facts.priceText, Qt::AlignRight);
        if (facts.promotion) {
            p.setFont(typeFace(theme, AppTheme::Type::small));
            p.setPen(theme.textMuted);
            const QRectF before(second.left(), second.top(), second.width() - used - AppTheme::Space::xs,
                                second.height());
            // Adds up all that the prices occupy. With a gap of 4, a promotion price of 50 px and
            // an old price of 40 px, 94 px are used, and the status text below gets the rest less
            // a further gap.
            used += AppTheme::Space::xs + drawLine(p, before, facts.priceText, Qt::AlignRight, true);
        }
    }
    if (!facts.listStatus.isEmpty()) {
        // A row has no veil like the grid tile, so a sold-out product stands out by its bold
        // status in the promotion colour.
        const bool soldOut = facts.outOfStock;
        p.setFont(typeFace(theme, AppTheme::Type::small, soldOut ? QFont::Bold : QFont::Normal));
        p.setPen(soldOut ? theme.promotion : theme.textMuted);
        drawLine(p, QRectF(second.left(), second.top(), qMax(0.0, width - used - AppTheme::Space::md), second.height()),
                 facts.listStatus, Qt::AlignLeft);
    }

    // First line: the name, with the promotion mark 8 px after it.
    const QFont nameFont = typeFace(theme, AppTheme::Type::body, QFont::Bold);
    p.setFont(nameFont);
    p.setPen(theme.title);
    qreal markWidth = 0;
    if (facts.promotion) {
        const QFontMetricsF markMetrics(typeFace(theme, kMarkType, QFont::Bold));
        // Room for the mark is set aside before the name is drawn, so a long name is shortened and
        // cannot push the mark off the row. The sum must match the width paintPromoMark gives the
        // mark, plus the gap before it.
        markWidth = markMetrics.horizontalAdvance(::tr(QStringLiteral("promo"))) + 2 * AppTheme::Space::sm + kMarkInset;
    }
    const qreal nameWidth = drawLine(p, QRectF(first.left(), first.top(), width - markWidth, first.height()),
                                     row.product.name, Qt::AlignLeft);
    if (facts.promotion) {
        // The same height as in paintPromoMark, needed here in advance to centre the mark on the
        // name's line.
        const qreal markHeight = QFontMetricsF(typeFace(theme, kMarkType, QFont::Bold)).height() + 4;
        paintPromoMark(p, QPointF(first.left() + nameWidth + kMarkInset, first.center().y() - markHeight / 2), theme);
    }
}

// Sizes the mark to its translated text and leaves font, pen and brush changed, so whoever draws
// next must set their own.
void ProductTileDelegate::paintPromoMark(QPainter& p, QPointF topLeft, const AppTheme& theme) const
{
    const QFont font = typeFace(theme, kMarkType, QFont::Bold);
    const QFontMetricsF metrics(font);
    const QString text = ::tr(QStringLiteral("promo"));
    const QRectF mark(topLeft, QSizeF(metrics.horizontalAdvance(text) + 2 * AppTheme::Space::sm, metrics.height() + 4));
    p.setPen(Qt::NoPen);
    p.setBrush(theme.promotion);
    p.drawRoundedRect(mark, AppTheme::Space::xs, AppTheme::Space::xs);
    p.setFont(font);
    p.setPen(theme.onBrand);
    p.drawText(mark, Qt::AlignCenter, text);
}

void ProductTileDelegate::paintPicture(QPainter& p, const QRectF& box, const QPainterPath& clip, const QString& address,
                                       int fallbackSize, const AppTheme& theme) const
{
    if (box.isEmpty())
        return;
    PictureLoader& loader = PictureLoader::instance();
    const QImage image = loader.picture(address);
    p.save();
    // Narrows a clip already in force and does not replace it; the restore at the end removes it
    // again.
    p.setClipPath(clip, Qt::IntersectClip);
    // The plate goes down first, to fill the box while nothing is loaded and to lie behind
    // pictures with transparent parts.
    p.fillRect(box, theme.tilePlate);
    if (!image.isNull()) {
        const QSize size = box.size().toSize();
        const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        p.drawPixmap(box.topLeft(), coverPixmap(address, image, size, ratio));
    } else if (loader.hasFailed(address)) {
        // While a picture loads the plate stays plain; the cup stands for one that is missing.
        const QPixmap cup = AppIcons::pixmap(AppIcons::Kind::coffee, fallbackSize, theme.accent);
        const QPointF at = box.center() - QPointF(fallbackSize / 2.0, fallbackSize / 2.0);
        p.drawPixmap(at, cup);
    }
    p.restore();
}

// Fills the box completely and cuts off the overhang evenly. A 400 x 200 image for a 100 x 100 box
// at a ratio of 2 needs 200 x 200 device pixels; it stays 400 x 200 and loses 100 px at the left
// and at the right.
QPixmap ProductTileDelegate::coverPixmap(const QString& address, const QImage& image, QSize size, qreal ratio) const
{
    // Kept apart from the finished tiles, so a tile redrawn for a new price need not scale its
    // picture again. Size and ratio are in the key because grid, list and screens of other
    // densities need different pixmaps.
    const QString key = QStringLiteral("%1|%2x%3@%4").arg(address).arg(size.width()).arg(size.height()).arg(ratio);
    if (const QPixmap* cached = m_scaled.object(key))
        return *cached;
    const QSize device = (QSizeF(size) * ratio).toSize();
    const QImage covered = image.scaled(device, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((covered.width() - device.width()) / 2, (covered.height() - device.height()) / 2, device.width(),
                     device.height());
    QPixmap pixmap = QPixmap::fromImage(covered.copy(crop));
    // Without the ratio, the pixmap would be drawn at its device size, twice too large at a ratio
    // of 2.
    pixmap.setDevicePixelRatio(ratio);
    m_scaled.insert(key, new QPixmap(pixmap),
                    int(qMin<qint64>(qint64(device.width()) * device.height() * 4, kScaledBudget)));
    return pixmap;
}
