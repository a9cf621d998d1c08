#include "ui/kit/choice_box.h"

#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"

#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
constexpr int kArrow = 20;

class TallRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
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
    setView(new QListView(this));
    setItemDelegate(new TallRows(this));
    setMaxVisibleItems(8);
    setMinimumHeight(AppTheme::Size::touch);
}

void ChoiceBox::setArrowColor(const QColor& color)
{
    m_arrowColor = color;
    update();
}

void ChoiceBox::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    QPainter p(this);
    const int right = AppTheme::Space::xl;
    p.drawPixmap(width() - right - kArrow, (height() - kArrow) / 2,
                 AppIcons::pixmap(AppIcons::Kind::chevronDown, kArrow, m_arrowColor));
}
