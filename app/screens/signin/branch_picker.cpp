/*
 * Draws a drop-down field and, while it is open, a window-covering overlay with a card of
 * selectable rows. The field owns the state: it builds the overlay from its entries, value and
 * theme mode, and passes it two callbacks, one for a choice and one for dismissal. A choice closes
 * the overlay, stores the value and then emits valueChosen. The overlay is a child of the host
 * widget and not of the field, so the field has to close it before its entries change or it is
 * destroyed itself.
 */
#include "screens/signin/branch_picker.h"

#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {
constexpr int fieldHeight = 54;
constexpr int rowHeight = 50;
// Empty band inside the card widget around its visible box; the shadow is painted there, because a
// widget cannot paint outside its own rectangle.
constexpr int shadowMargin = 10;
constexpr int cardPadding = 6;
constexpr int maxVisibleRows = 6;

// Branch names mix Latin and Khmer letters.
QFont branchFont(int pixelSize, bool bold)
{
    QFont font(QString::fromLatin1(AppFonts::family));
    font.setFamilies({QString::fromLatin1(AppFonts::family), QStringLiteral("Arial"), QStringLiteral("sans-serif")});
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    return font;
}
} // namespace

// One branch in the open list; the chosen one is tinted and carries a check mark.
class BranchPickerRow : public QAbstractButton {
public:
    BranchPickerRow(const QString& label, bool current, bool dark, QWidget* parent)
        : QAbstractButton(parent), m_current(current), m_dark(dark)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        // The rows take no focus, so it stays on the list, whose key handler closes on Escape.
        setFocusPolicy(Qt::NoFocus);
        // Hover repaints the row when the pointer enters or leaves, which the underMouse() tint
        // depends on.
        setAttribute(Qt::WA_Hover);
        setFixedHeight(rowHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::forMode(m_dark);
        const QColor accent = theme.accent;
        QColor tint = Qt::transparent;
        if (m_current)
            tint = theme.brandSoft;
        else if (underMouse() || isDown())
            tint = theme.rowHover;
        const QRectF box = QRectF(rect()).adjusted(0, 1, 0, -1);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(box, 10, 10);
        p.setFont(branchFont(15, m_current));
        p.setPen(m_current ? accent : theme.onSurface);
        // The 40 px on the right are kept free in every row; in the current one the 20 px check
        // mark sits there, from 32 to 12 px before the edge.
        const QRectF textBox = box.adjusted(14, 0, -40, 0);
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetrics(p.font()).elidedText(text(), Qt::ElideRight, int(textBox.width())));
        if (m_current)
            p.drawPixmap(QPointF(box.right() - 32, box.center().y() - 10),
                         AppIcons::pixmap(AppIcons::Kind::check, 20, accent, devicePixelRatioF()));
    }

private:
    bool m_current;
    bool m_dark;
};

// Covers the window to catch a tap outside; the card with the rows sits below the field.
class BranchPickerList : public QWidget {
public:
    BranchPickerList(QWidget* host, const QList<BranchPicker::Entry>& entries, const QString& current, bool dark,
                     std::function<void(const QString&)> onChoose, std::function<void()> onDismiss)
        : QWidget(host), m_dark(dark), m_onDismiss(std::move(onDismiss))
    {
        setObjectName(QStringLiteral("branchPickerList"));
        // Mouse events the list does not accept stop here instead of travelling on to the host
        // below.
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
        m_card = new QWidget(this);
        auto* outer = new QVBoxLayout(m_card);
        outer->setContentsMargins(shadowMargin + cardPadding, shadowMargin + cardPadding, shadowMargin + cardPadding,
                                  shadowMargin + cardPadding);
        auto* scroll = new QScrollArea(m_card);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Look::clearScrollArea(scroll);
        KineticScroll::enable(scroll);
        auto* rows = new QWidget;
        auto* column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        for (int i = 0; i < entries.size(); ++i) {
            auto* row = new BranchPickerRow(entries[i].label, entries[i].value == current, dark, rows);
            row->setObjectName(QStringLiteral("branchOption_%1").arg(i));
            // Each connection keeps its own copy of the callback and the value, so a click does
            // not depend on the entries list passed to the constructor.
            QObject::connect(row, &QAbstractButton::clicked, this,
                             [onChoose, value = entries[i].value] { onChoose(value); });
            column->addWidget(row);
        }
        scroll->setWidget(rows);
        outer->addWidget(scroll);
        m_rowCount = int(entries.size());
        // The card is a plain QWidget, so its background is painted from this object's event
        // filter instead of a subclass.
        m_card->installEventFilter(this);
    }

    // Covers the whole host, then fits the card to the anchor, which must be a descendant of that
    // host for mapTo() to work. Three rows give a height of 3 * 52 + 12 + 20 = 188; ten are capped
    // at six, giving 344, and the rest scroll.
    void placeBelow(const QWidget* anchor)
    {
        setGeometry(parentWidget()->rect());
        const int visible = qMin(m_rowCount, maxVisibleRows);
        const int height = visible * (rowHeight + 2) + 2 * cardPadding + 2 * shadowMargin;
        const QPoint below = anchor->mapTo(parentWidget(), QPoint(0, anchor->height() + 4));
        // Moving up by the shadow margin puts the visible box, not the widget edge, 4 px under the
        // field. With the field's top at 500 in a host 600 high, a 344 px card would end at 892,
        // so it opens upwards at 496 - 344 + 10 = 162 and its box ends at 496, 4 px above the
        // field.
        int y = below.y() - shadowMargin;
        if (y + height > this->height())
            y = anchor->mapTo(parentWidget(), QPoint(0, -4)).y() - height + shadowMargin; // open upwards
        m_card->setGeometry(below.x() - shadowMargin, qMax(0, y), anchor->width() + 2 * shadowMargin, height);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_card && event->type() == QEvent::Paint) {
            QPainter p(m_card);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF box =
                QRectF(m_card->rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
            p.setPen(Qt::NoPen);
            const AppTheme& theme = AppTheme::forMode(m_dark);
            // Five overlapping layers, largest first, build up the shadow towards the box. The
            // widest (i = 10) reaches 5 px sideways, about 3 px up and 10 px down, so it just fits
            // the margin and falls downwards.
            for (int i = shadowMargin; i > 0; i -= 2) {
                p.setBrush(theme.popupShadow);
                p.drawRoundedRect(box.adjusted(-i / 2.0, -i / 3.0, i / 2.0, i), 14 + i / 2.0, 14 + i / 2.0);
            }
            p.setPen(QPen(theme.popupBorder, 1));
            p.setBrush(theme.popup);
            // The half-pixel inset centres the 1 px border on whole pixels, which keeps it sharp.
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        }
        // The base call returns false, so the card still gets its own paint event after this
        // drawing.
        return QWidget::eventFilter(watched, event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The card's geometry includes its shadow margin, so a press on the shadow does not
        // dismiss the list.
        if (!m_card->geometry().contains(event->position().toPoint()))
            m_onDismiss();
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            m_onDismiss();
        else
            QWidget::keyPressEvent(event);
    }

private:
    QWidget* m_card;
    int m_rowCount = 0;
    bool m_dark;
    std::function<void()> m_onDismiss;
};

BranchPicker::BranchPicker(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("branchPicker"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(fieldHeight);
    connect(this, &QAbstractButton::clicked, this, &BranchPicker::openList);
}

// The list hangs on the host and its callbacks hold this pointer, so it must not outlive the
// field.
BranchPicker::~BranchPicker() { closeList(); }

void BranchPicker::setEntries(const QList<Entry>& entries)
{
    // The open rows were built from the old entries. The stored value is kept, and the label is
    // empty if no new entry holds it.
    closeList();
    m_entries = entries;
    update();
}

// Emits nothing, so an owner can push its state into the field without being called back.
void BranchPicker::setCurrentValue(const QString& value)
{
    m_value = value;
    update();
}

QString BranchPicker::currentLabel() const
{
    for (const auto& e : m_entries)
        if (e.value == m_value)
            return e.label;
    return {};
}

void BranchPicker::setDark(bool dark)
{
    m_dark = dark;
    update();
}

QWidget* BranchPicker::list() const { return m_list; }

QSize BranchPicker::sizeHint() const { return {320, fieldHeight}; }

void BranchPicker::openList()
{
    if (m_list || m_entries.isEmpty())
        return;
    QWidget* host = LayerStack::of(this);
    if (!host)
        host = window();
    // The order in the choice callback matters: the list is already closed and the new value
    // stored when valueChosen reaches its receivers.
    m_list = new BranchPickerList(
        host, m_entries, m_value, m_dark,
        [this](const QString& value) {
            closeList();
            setCurrentValue(value);
            emit valueChosen(value);
        },
        [this] { closeList(); });
    // Placed before it is shown, so it never appears at a default position; the focus then lets
    // Escape reach it.
    m_list->placeBelow(this);
    m_list->show();
    m_list->raise();
    m_list->setFocus();
    update();
}

void BranchPicker::closeList()
{
    if (!m_list)
        return;
    // This can run inside a row's click or the list's own mouse or key handler, so the list is
    // hidden at once but deleted only after control returns to the event loop. Clearing m_list
    // right away lets the field draw itself closed and openList() build a new list.
    m_list->hide();
    m_list->deleteLater();
    m_list = nullptr;
    update();
}

void BranchPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::forMode(m_dark);
    const bool open = !m_list.isNull();
    const QColor accent = theme.accent;
    // The 1 px inset leaves room for the outer half of the 2 px border used when open or focused.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor border = theme.outline;
    if (open || hasFocus())
        border = accent;
    else if (underMouse())
        border = theme.outlineStrong;
    if (!isEnabled())
        border.setAlphaF(border.alphaF() * 0.5);
    p.setPen(QPen(border, open || hasFocus() ? 2 : 1));
    p.setBrush(theme.inputFill);
    p.drawRoundedRect(box, 12, 12);

    const int iconSize = 22;
    p.drawPixmap(QPointF(box.left() + 14, box.center().y() - iconSize / 2.0),
                 AppIcons::pixmap(AppIcons::Kind::storefront, iconSize, accent, devicePixelRatioF()));
    p.drawPixmap(QPointF(box.right() - 14 - 20, box.center().y() - 10),
                 AppIcons::pixmap(AppIcons::Kind::chevronDown, 20, theme.bodyMedium, devicePixelRatioF()));
    p.setFont(branchFont(16, true));
    p.setPen(isEnabled() ? theme.onSurface : theme.bodyMedium);
    const QRectF textBox = box.adjusted(14 + iconSize + 12, 0, -48, 0);
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetrics(p.font()).elidedText(currentLabel(), Qt::ElideRight, int(textBox.width())));
}

// Steps through the entries and stops at both ends: with three entries, Down on the last is
// clamped back to index 2, the value is unchanged and nothing is emitted. When no entry holds the
// current value, either key picks the first one.
void BranchPicker::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
    if (step == 0 || m_entries.isEmpty()) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    const auto at =
        std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const Entry& e) { return e.value == m_value; });
    const qsizetype index =
        at == m_entries.cend() ? 0 : std::clamp<qsizetype>(at - m_entries.cbegin() + step, 0, m_entries.size() - 1);
    if (m_entries[index].value == m_value)
        return;
    setCurrentValue(m_entries[index].value);
    emit valueChosen(m_value);
}
