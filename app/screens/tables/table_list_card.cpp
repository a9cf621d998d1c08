#include "screens/tables/table_list_card.h"

#include "screens/tables/floor_plan_items.h"
#include "screens/tables/floor_plan_panel.h"
#include "services/shown_text.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TableListCard::TableListCard(PosState& state, const TableModel& table, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setFixedHeight(76);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // a tap shows no focus ring; the keyboard still reaches it
    setTable(table);
}

void TableListCard::setTable(const TableModel& table)
{
    m_table = table;
    setObjectName(QStringLiteral("tableCard%1").arg(table.id));
    update();
}

QString TableListCard::statusText() const { return ShownText::status(m_table.status.text()); }

QString TableListCard::billsText() const
{
    const int count = FloorPlanItems::openOrderCount(m_state, m_table.id);
    return count >= 2 ? ShownText::billCount(count) : QString();
}

void TableListCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const QColor status = theme.tableStatus(m_table.status.value());
    const bool lit = FloorPlanItems::isHighlighted(m_state, m_table);
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(lit ? theme.statusFree : AppTheme::tinted(status, AppTheme::Tint::half), lit ? 2 : 1.2));
    p.setBrush(lit ? AppTheme::tinted(theme.statusFree, AppTheme::Tint::wash) : theme.card);
    p.drawRoundedRect(card, 12, 12);

    const bool round = FloorPlanItems::layoutOf(m_state, m_table.id).shape == TableShape::circle;
    const QRectF badge(14, (height() - 48) / 2.0, 48, 48);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::tinted(lit ? theme.statusFree : status, AppTheme::Tint::soft));
    if (round)
        p.drawEllipse(badge);
    else
        p.drawRoundedRect(badge, 8, 8);
    FloorPlanItems::drawTableGlyph(p, badge.adjusted(12, 12, -12, -12), round, lit ? theme.statusFree : status);

    QFont name = font();
    name.setPixelSize(15);
    name.setBold(true);
    p.setFont(name);
    p.setPen(theme.bodyLarge);
    const double textLeft = badge.right() + 14;
    p.drawText(QRectF(textLeft, 12, width() - textLeft - 60, 24), Qt::AlignLeft | Qt::AlignVCenter, m_table.name);
    QFont small = font();
    small.setPixelSize(12);
    small.setBold(true);
    p.setFont(small);
    p.setPen(status);
    const QString words = statusText();
    p.drawText(QRectF(textLeft, 40, width() - textLeft - 60, 22), Qt::AlignLeft | Qt::AlignVCenter, words);
    if (const QString bills = billsText(); !bills.isEmpty()) {
        const double statusWidth = QFontMetricsF(small).horizontalAdvance(words);
        const QRectF chip(textLeft + statusWidth + 10, 41, QFontMetricsF(small).horizontalAdvance(bills) + 14, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::tinted(theme.statusBilling, AppTheme::Tint::mark));
        p.drawRoundedRect(chip, 10, 10);
        p.setPen(theme.statusBilling);
        p.drawText(chip, Qt::AlignCenter, bills);
    }
    if (lit) {
        const QRectF check(width() - 44, (height() - 26) / 2.0, 26, 26);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.statusFree);
        p.drawEllipse(check);
        p.drawPixmap(check.adjusted(5, 5, -5, -5).toRect(), AppIcons::pixmap(AppIcons::Kind::check, 16, theme.onBrand));
    }
}

void TableListCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint()))
        FloorPlanPanel::applyTapRule(m_state, m_table, this);
}

void TableListCard::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        FloorPlanPanel::applyTapRule(m_state, m_table, this);
    else
        QWidget::keyPressEvent(event);
}
