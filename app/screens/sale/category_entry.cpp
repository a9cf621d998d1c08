/*
 * Draws one category button: a picture or icon with the uppercase name wrapped beneath it.
 * sizeHint and paintEvent both go through visualHeight, nameFont and nameRect, so the height asked
 * for matches what is drawn. A change of name, weight or kind of visual therefore needs
 * updateGeometry as well as update.
 */
#include "screens/sale/category_entry.h"

#include "services/picture_loader.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kSide = 8; // the name's side margin
constexpr int kEnd = 20; // above the picture and below the name
constexpr int kGap = 8;  // between picture and name
constexpr int kBar = 4;  // the chosen entry's brand bar
constexpr int kRing = 2; // the chosen picture's border
} // namespace

CategoryEntry::CategoryEntry(int categoryId, const QString& address, QWidget* parent)
    : QAbstractButton(parent), m_categoryId(categoryId), m_address(address), m_theme(&AppTheme::light())
{
    setObjectName(QStringLiteral("category_%1").arg(categoryId));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    Look::enterPresses(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CategoryEntry::setName(const QString& name)
{
    // text() holds the uppercase form, so the comparison has to be made in that form too.
    const QString upper = name.toUpper();
    if (upper == text())
        return;
    setText(upper);
    setAccessibleName(upper);
    updateGeometry();
    update();
}

void CategoryEntry::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateGeometry(); // a bold name may take another line
    update();
}

void CategoryEntry::setTheme(const AppTheme& theme)
{
    // Only the address is kept, so the theme passed in must outlive the entry.
    m_theme = &theme;
    update();
}

QFont CategoryEntry::nameFont() const
{
    QFont font(m_theme->fontFamily);
    font.setPixelSize(AppTheme::Type::body);
    font.setWeight(m_selected ? QFont::Bold : QFont::Normal);
    return font;
}

int CategoryEntry::visualHeight() const
{
    // Gives 100 for a category other than 0 whose picture address is set and has not failed,
    // otherwise 80. The loader is asked on each call, so a later failure changes the answer.
    return m_categoryId != 0 && !m_address.isEmpty() && !PictureLoader::instance().hasFailed(m_address) ? pictureSize
                                                                                                        : iconSize;
}

QRect CategoryEntry::nameRect(int top) const
{
    // 150 less 8 on each side leaves 134 for the name; the height of 10000 below lets it wrap to
    // as many lines as it needs.
    const int width = sidebarWidth - 2 * kSide;
    const QRect bounds =
        QFontMetrics(nameFont()).boundingRect(QRect(0, 0, width, 10000), Qt::AlignHCenter | Qt::TextWordWrap, text());
    return QRect(kSide, top, width, bounds.height());
}

QSize CategoryEntry::sizeHint() const
{
    const QRect name = nameRect(kEnd + visualHeight() + kGap);
    // QRect::bottom() is top + height - 1, hence the + 1. With a picture and a name 18 pixels
    // high, the name starts at 20 + 100 + 8 = 128, bottom is 145 and the entry is 166 high.
    return QSize(sidebarWidth, name.bottom() + 1 + kEnd);
}

void CategoryEntry::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = *m_theme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_selected) {
        p.fillRect(rect(), theme.pageBackground);
        p.fillRect(QRect(0, 0, kBar, height()), theme.primary);
    }

    const QColor ink = m_selected ? theme.accent : theme.textSecondary;
    const int visual = visualHeight();
    const QRect box((width() - visual) / 2, kEnd, visual, visual);
    if (m_categoryId == 0) {
        p.drawPixmap(box.topLeft(), AppIcons::pixmap(AppIcons::Kind::apps, iconSize, ink));
    } else if (visual == pictureSize) {
        QPainterPath circle;
        circle.addEllipse(QRectF(box));
        p.save();
        p.setClipPath(circle);
        p.fillRect(box, theme.tilePlate);
        const QImage image = PictureLoader::instance().picture(m_address);
        // With no image to draw, the round plate filled above stays as the placeholder.
        if (!image.isNull()) {
            // Covers the whole box and lets the clip cut the excess: an image of 400 by 200
            // becomes 200 by 100, losing 50 at each side.
            const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(box.center().x() + 0.5 - scaled.width() / 2,
                                box.center().y() + 0.5 - scaled.height() / 2, scaled.width(), scaled.height());
            p.drawImage(target, image);
        }
        p.restore();
        if (m_selected) {
            p.setPen(QPen(theme.primary, kRing));
            p.setBrush(Qt::NoBrush);
            // A pen is centred on its path, so moving in by half its width, 1 pixel, keeps the
            // ring inside the picture's box.
            p.drawEllipse(QRectF(box).adjusted(kRing / 2.0, kRing / 2.0, -kRing / 2.0, -kRing / 2.0));
        }
    } else {
        p.drawPixmap(box.topLeft(), AppIcons::pixmap(AppIcons::Kind::restaurant, iconSize, ink));
    }

    p.setFont(nameFont());
    p.setPen(m_selected ? theme.title : theme.textSecondary);
    p.drawText(nameRect(kEnd + visual + kGap), Qt::AlignHCenter | Qt::TextWordWrap, text());
}
