/*
 * Draws the narrow layout's two tabs by hand and turns a mouse release into a change of tab.
 * refresh() takes the sum of the cart's quantities and the translated labels from the shared
 * state, keeps copies and asks for a repaint when one of them differs. paintEvent() draws from
 * those copies and reads just the theme mode live. Nothing here listens to the state, so refresh()
 * has to be called after the cart or the language changes.
 */
#include "screens/sale/sale_tab_bar.h"

#include "l10n/app_localizations.h"
#include "models/quantity_text.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

using T = AppTheme;

namespace {
constexpr int iconSize = 22;
constexpr int indicator = 3;

// Paints the icon and label of one tab in one go, then lays the gradient over their ink.
QImage tabInk(const QSize& size, qreal ratio, AppIcons::Kind icon, const QString& label, const AppTheme& theme,
              bool chosen)
{
    // Sized in device pixels but drawn in logical ones: a 160 x 53 tab at ratio 2 gives a 320 x
    // 106 image.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(theme.fontFamily);
    font.setPixelSize(T::Type::body);
    font.setBold(chosen);
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(label);
    const int total = iconSize + T::Space::md + textWidth;
    // Centres icon, gap and label as one block; a label too long for the tab starts at 0 and is
    // elided.
    const int left = qMax(0, (size.width() - total) / 2);
    const int top = (size.height() - iconSize) / 2;
    p.drawPixmap(left, top, AppIcons::pixmap(icon, iconSize, Qt::black, ratio));
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(left + iconSize + T::Space::md, 0, size.width() - left - iconSize - T::Space::md, size.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(label, Qt::ElideRight, size.width() - iconSize - 16));
    // Keeps the fill only where ink already stands, by its alpha, so the black used above never
    // shows. This needs a transparent image of its own: on the widget's opaque background the
    // gradient would fill the whole tab.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QLinearGradient gradient(0, 0, size.width(), 0);
    QColor start = theme.tabInkStart, end = theme.tabInkEnd;
    if (!chosen) {
        start.setAlphaF(0.5);
        end.setAlphaF(0.5);
    }
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    p.fillRect(QRect(QPoint(0, 0), size), gradient);
    return image;
}
} // namespace

SaleTabBar::SaleTabBar(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("saleTabBar"));
    setFixedHeight(barHeight);
    setCursor(Qt::PointingHandCursor);
    refresh();
}

void SaleTabBar::setCurrentIndex(int index)
{
    // Out-of-range values are pulled in: -3 becomes 0 and 5 becomes 1.
    index = qBound(0, index, 1);
    if (index == m_current)
        return;
    // Set before the signal, so a listener asking currentIndex() gets the new tab.
    m_current = index;
    update();
    emit currentChanged(index);
}

// Takes what the first tab leaves, so an odd width has no gap: at 321 the first is 160 wide, this
// one 161.
QRect SaleTabBar::ticketTabRect() const { return QRect(width() / 2, 0, width() - width() / 2, height()); }

void SaleTabBar::refresh()
{
    double quantity = 0;
    for (const CartItem& line : m_state.order().items())
        quantity += line.quantity;
    // Emptiness is judged by the lines and not by the sum, so lines adding up to 0 do not count as
    // an empty cart.
    const QString badge = m_state.order().items().isEmpty() ? QString() : quantityText(quantity);
    bool changed = badge != m_badge;
    m_badge = badge;
    if (m_language != m_state.settings().selectedLanguage) {
        m_language = m_state.settings().selectedLanguage;
        m_labels[0] = ::tr(QStringLiteral("items"));
        m_labels[1] = ::tr(QStringLiteral("ticket"));
        changed = true;
    }
    if (changed)
        update();
}

void SaleTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that slides off the bar before release changes nothing.
    if (rect().contains(event->position().toPoint()))
        setCurrentIndex(event->position().x() < width() / 2 ? 0 : 1);
}

void SaleTabBar::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme.card);
    const qreal ratio = devicePixelRatioF();
    const QRect tabs[2] = {QRect(0, 0, width() / 2, height()), ticketTabRect()};
    const AppIcons::Kind icons[2] = {AppIcons::Kind::inventory, AppIcons::Kind::receipt};
    for (int i = 0; i < 2; ++i) {
        const QRect tab = tabs[i].adjusted(0, 0, 0, -indicator);
        p.drawImage(tab.topLeft(), tabInk(tab.size(), ratio, icons[i], m_labels[i], theme, i == m_current));
    }
    p.fillRect(QRect(tabs[m_current].left(), height() - indicator, tabs[m_current].width(), indicator), theme.primary);

    if (!m_badge.isEmpty()) {
        // Where the receipt icon stands in the ticket tab, then the badge above and right of it.
        QFont font(theme.fontFamily);
        font.setPixelSize(T::Type::body);
        // Font and weight must match tabInk(), since the label's width decides where the centred
        // icon stands.
        font.setBold(m_current == 1);
        const int textWidth = QFontMetrics(font).horizontalAdvance(m_labels[1]);
        const QRect tab = tabs[1];
        const int iconLeft = tab.left() + qMax(0, (tab.width() - iconSize - T::Space::md - textWidth) / 2);
        const int iconTop = (height() - indicator - iconSize) / 2;
        QFont badgeFont(theme.fontFamily);
        badgeFont.setPixelSize(10);
        badgeFont.setBold(true);
        // At least 16 wide, a circle with the radius of 8; a 20 px text makes it 28.
        const int w = qMax(16, QFontMetrics(badgeFont).horizontalAdvance(m_badge) + 8);
        // Overlaps the icon's right 8 px. With a height of 56, iconTop is (56 - 3 - 22) / 2 = 15,
        // so the badge starts at 7.
        const QRect badge(iconLeft + iconSize - 8, iconTop - 8, w, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.promotion);
        p.drawRoundedRect(badge, 8, 8);
        p.setFont(badgeFont);
        p.setPen(theme.onBrand);
        p.drawText(badge, Qt::AlignCenter, m_badge);
    }
}
