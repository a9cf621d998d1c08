/*
 * Paints a combo box in two style passes, frame then label, so that the label can be shortened in
 * between, and draws its own chevron last. The chevron's left edge is worked out in both textRoom
 * and paintEvent; the two must stay in step, or the text runs under the arrow. The open list gets
 * its row height from a delegate.
 */
#include "ui/kit/choice_box.h"

#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/wheel_focus.h"

#include <QListView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {
constexpr int kArrow = 20;

class TallRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Raises a low row to the touch height and leaves a taller one as it is.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(size.height(), AppTheme::Size::touch));
        return size;
    }
};
} // namespace

ChoiceBox::ChoiceBox(QWidget* parent) : QComboBox(parent)
{
    // The delegate is set on the view in use, so the view has to come first.
    setView(new QListView(this));
    setItemDelegate(new TallRows(this));
    setMaxVisibleItems(8);
    setMinimumHeight(AppTheme::Size::touch);
    WheelFocus::onlyWhileFocused(this);
}

void ChoiceBox::setArrowColor(const QColor& color)
{
    m_arrowColor = color;
    update();
}

int ChoiceBox::textRoom() const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    const int arrowLeft = width() - AppTheme::Space::xl - kArrow;
    // The nearer of two limits counts: the end of the style's field or the gap before the chevron.
    // With a field starting at 10 and ending at 189 and a gap starting at 170, the room is 170 -
    // 10 - 2 = 158. A very narrow box gives 0, never a negative width.
    return qMax(0, qMin(field.right() + 1, arrowLeft - AppTheme::Space::sm) - field.left() - 2);
}

QString ChoiceBox::shownText() const
{
    const QString text = currentIndex() < 0 ? placeholderText() : currentText();
    return fontMetrics().elidedText(text, Qt::ElideRight, textRoom());
}

void ChoiceBox::paintEvent(QPaintEvent*)
{
    // QComboBox's own painting, with the label elided: the style cuts a long entry mid-letter.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    if (currentIndex() < 0 && !placeholderText().isEmpty())
        opt.palette.setBrush(QPalette::ButtonText, opt.palette.placeholderText());
    opt.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
    painter.drawPixmap(width() - AppTheme::Space::xl - kArrow, (height() - kArrow) / 2,
                       AppIcons::pixmap(AppIcons::Kind::chevronDown, kArrow, m_arrowColor));
}
