/*
 * Draws the notices of ToastService as a column at the right of the layer stack. The service
 * decides which notices exist and in what order; the layer follows its signals, making a widget
 * when one is added, sliding it out when it leaves and deleting it when it is removed. Positions
 * are not stored: slotPosition() works them out anew from the service's list, the heights of the
 * widgets and the strips of the page marked to stay uncovered.
 */
#include "ui/toast_layer.h"

#include "ui/kit/look.h"
#include "ui/layer_stack.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QTextLayout>
#include <QToolButton>
#include <QVariantAnimation>
#include <QtMath>
#include <algorithm>

namespace {
using T = AppTheme;
// The first notice stands 20 px below the window's top, over the top bar, whose buttons wait
// out a notice more easily than the cart's; the next ones 70 px apart, or further when the one
// before is taller.
constexpr int kTop = T::Space::block;
constexpr int kPitch = 70;
constexpr int kRight = T::Space::block;
constexpr int kGap = T::Space::lg;
// How far to the right of its place a notice starts when it enters and ends when it leaves.
constexpr int kSlideOffset = 80;

QPixmap iconFor(ToastType type, int size)
{
    // Twice the pixels for sharp lines: a size of 24 gives a 48 by 48 pixmap that is still drawn
    // in coordinates of 0 to 24.
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ToastWidget::accentFor(type);
    QPen pen(accent, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const QRectF r(2, 2, size - 4, size - 4);
    switch (type) {
    case ToastType::success:
        p.drawEllipse(r);
        p.drawPolyline(QPolygonF(
            {QPointF(size * 0.30, size * 0.52), QPointF(size * 0.45, size * 0.66), QPointF(size * 0.72, size * 0.38)}));
        break;
    case ToastType::error:
        p.drawEllipse(r);
        p.drawLine(QPointF(size / 2.0, size * 0.28), QPointF(size / 2.0, size * 0.58));
        p.drawPoint(QPointF(size / 2.0, size * 0.72));
        break;
    case ToastType::warning: {
        QPainterPath tri;
        tri.moveTo(size / 2.0, 3);
        tri.lineTo(size - 2, size - 3);
        tri.lineTo(2, size - 3);
        tri.closeSubpath();
        p.drawPath(tri);
        p.drawLine(QPointF(size / 2.0, size * 0.38), QPointF(size / 2.0, size * 0.62));
        p.drawPoint(QPointF(size / 2.0, size * 0.78));
        break;
    }
    case ToastType::info:
        p.drawEllipse(r);
        p.drawPoint(QPointF(size / 2.0, size * 0.30));
        p.drawLine(QPointF(size / 2.0, size * 0.45), QPointF(size / 2.0, size * 0.72));
        break;
    }
    return pm;
}
// The notice's text, wrapped at word boundaries and, where a run has none (Khmer is written
// without blanks between words), anywhere: no line runs past the notice's edge.
class ToastMessage : public QWidget {
public:
    ToastMessage(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
    {
        setObjectName(QStringLiteral("toastMessage"));
        QFont f(AppTheme::light().fontFamily);
        f.setPixelSize(T::Type::body);
        f.setWeight(QFont::Medium);
        setFont(f);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QString text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    // Measuring and painting both go through layoutFor(), so the reserved height fits the lines
    // drawn. Rounding up keeps a fraction of a pixel from being cut.
    int heightForWidth(int width) const override { return qCeil(layoutFor(width, nullptr)); }
    QSize sizeHint() const override { return {ToastWidget::width, heightForWidth(ToastWidget::width)}; }
    // A minimum width of 0 lets the layout squeeze the message into what the icon and the close
    // button leave; it then wraps.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(AppTheme::light().onBrand);
        layoutFor(width(), &p);
    }

private:
    // Lays the text out at `width` and answers its height; draws it when a painter is given.
    qreal layoutFor(int width, QPainter* painter) const
    {
        QTextLayout layout(m_text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        const qreal leading = fontMetrics().leading();
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax(1, width));
            y += leading;
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, QPointF());
        // At least one line of the font, however little the text lines add up to.
        return qMax(y, qreal(fontMetrics().height()));
    }

    QString m_text;
};
} // namespace

QColor ToastWidget::accentFor(ToastType type)
{
    const AppTheme& theme = AppTheme::light();
    switch (type) {
    case ToastType::success: return theme.statusFree;
    case ToastType::error: return theme.statusOccupied;
    case ToastType::warning: return theme.statusBilling;
    case ToastType::info: return theme.primary;
    }
    // Reached only by a value that is none of the enumerators.
    return theme.primary;
}

ToastWidget::ToastWidget(const Toast& toast, QWidget* parent) : QWidget(parent), m_id(toast.id), m_type(toast.type)
{
    setObjectName(QStringLiteral("toast"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(width);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 10, 12);
    layout->setSpacing(10);

    auto* icon = new QLabel(this);
    icon->setPixmap(iconFor(toast.type, 24));
    icon->setFixedSize(24, 24);
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto* message = new ToastMessage(toast.message, this);
    const AppTheme& theme = AppTheme::light();
    layout->addWidget(message, 1);

    auto* close = m_close = new QToolButton(this);
    close->setObjectName(QStringLiteral("toastClose"));
    close->setText(QStringLiteral("✕"));
    close->setFixedSize(22, 22);
    close->setCursor(Qt::PointingHandCursor);
    Look::quietGlyph(close, theme, &AppTheme::noticeMuted, &AppTheme::onBrand, T::Type::body);
    connect(close, &QToolButton::clicked, this, &ToastWidget::closeClicked);
    layout->addWidget(close, 0, Qt::AlignTop);

    // As tall as the wrapped message needs: a long notice grows instead of being cut.
    ensurePolished();
    // The margins (14 and 10), the icon (24), the button (22) and two gaps of 10 take 90 px, so
    // the message is measured at the fixed width less 90. The height is set once, here, and
    // slotPosition() relies on it.
    setFixedHeight(layout->totalHeightForWidth(width));
}

void ToastWidget::letKeyboardGo()
{
    // The policy changes first, so that passing the focus on cannot land on this button again. If
    // no other control takes the focus, it is dropped, so keys do not stay with a notice that is
    // sliding out.
    m_close->setFocusPolicy(Qt::NoFocus);
    if (m_close->hasFocus() && !focusNextChild())
        m_close->clearFocus();
}

void ToastWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the 1 px outline on pixel centres and keeps it wholly inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(accentFor(m_type), 1.0));
    p.setBrush(AppTheme::light().notice);
    p.drawRoundedRect(r, T::Radius::control, T::Radius::control);
}

ToastLayer::ToastLayer(LayerStack* stack) : QObject(stack), m_stack(stack)
{
    auto* service = ToastService::instance();
    connect(service, &ToastService::toastAdded, this, &ToastLayer::onAdded);
    connect(service, &ToastService::toastLeaving, this, &ToastLayer::onLeaving);
    connect(service, &ToastService::toastRemoved, this, &ToastLayer::onRemoved);
    // A change of slots glides the notices to their new places, while a resize of the stack,
    // caught by the event filter, moves them at once.
    connect(service, &ToastService::slotsChanged, this, [this] { placeAll(true); });
    stack->installEventFilter(this);
}

namespace {
const char* const kKeepClear = "keepClearOfNotices";
} // namespace

// The mark is a dynamic property on the strip itself, so the layer holds no pointer to it and has
// nothing to forget when the strip is destroyed.
void ToastLayer::keepClear(QWidget* strip) { strip->setProperty(kKeepClear, true); }

// Answers the marked areas of the page that reach into the notices' column, in the stack's
// coordinates and sorted from top to bottom. The page is searched on each call, so strips that
// were shown, hidden or scrolled since the last one are taken as they are now.
QList<QRect> ToastLayer::keptClear() const
{
    QList<QRect> kept;
    QWidget* page = m_stack->page();
    if (!page)
        return kept;
    const QRect column(m_stack->width() - kRight - ToastWidget::width, 0, ToastWidget::width, m_stack->height());
    for (QWidget* strip : page->findChildren<QWidget*>()) {
        if (!strip->property(kKeepClear).toBool() || !strip->isVisibleTo(page))
            continue;
        // What the strip shows, without its margins: a notice may cover a strip's empty edge.
        const QRect shown = strip->childrenRect().isEmpty() ? strip->rect() : strip->childrenRect();
        QRect at(strip->mapTo(m_stack, shown.topLeft()), shown.size());
        // Of a list, the row at its top, and the next one too when that row is scrolled partly
        // out of view: the first line a cashier can read stays in view.
        if (auto* list = qobject_cast<QAbstractItemView*>(strip)) {
            at = QRect(strip->mapTo(m_stack, QPoint(0, 0)), strip->size());
            // indexAt() and visualRect() speak in viewport coordinates, so the row is mapped from
            // the viewport below. With no row at this point the list reserves nothing.
            const QModelIndex top = list->indexAt(QPoint(1, 1));
            QRect row = list->visualRect(top);
            if (!row.isValid())
                continue;
            // With rows 60 high scrolled by 20, the top row spans -20 to 39 and the next 40 to 99;
            // both are united, and the intersection below cuts off what lies above the list.
            if (row.top() < 0)
                row |= list->visualRect(top.siblingAtRow(top.row() + 1));
            at = QRect(list->viewport()->mapTo(m_stack, row.topLeft()), row.size()).intersected(at);
        }
        if (at.intersects(column))
            kept.append(at);
    }
    // slotPosition() goes through the strips once per notice and only pushes it down, so a notice
    // pushed below one strip must still meet the lower ones.
    std::sort(kept.begin(), kept.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    return kept;
}

int ToastLayer::firstTop() const { return slotPosition(0).y(); }

// Walks from slot 0 because each position depends on the ones above. With the first notice at 20
// and 100 high, its bottom is 119, so the second stands at 119 plus the gap instead of 20 + 70 =
// 90. A strip from 0 to 59 would push the first one below 59.
QPoint ToastLayer::slotPosition(int slot) const
{
    // Each notice takes its slot, or stands below the one before it when that one is taller,
    // and then below any strip it would cover.
    const QList<QRect> kept = keptClear();
    const auto toasts = ToastService::instance()->activeToasts();
    int y = kTop;
    // Chosen so that the first notice comes out at exactly kTop.
    int previousBottom = kTop - kGap;
    for (int i = 0; i <= slot; ++i) {
        const ToastWidget* widget = i < toasts.size() ? m_widgets.value(toasts[i].id).data() : nullptr;
        // A slot without a widget, such as slot 0 when firstTop() asks and no notice is up, counts
        // with the touch height.
        const int height = widget ? widget->height() : T::Size::touch;
        y = qMax(kTop + kPitch * i, previousBottom + kGap);
        for (const QRect& strip : kept) {
            if (y <= strip.bottom() && y + height > strip.top())
                y = strip.bottom() + 1 + T::Space::md;
        }
        previousBottom = y + height - 1;
    }
    return QPoint(m_stack->width() - kRight - ToastWidget::width, y);
}

int ToastLayer::top() { return kTop; }

bool ToastLayer::eventFilter(QObject* watched, QEvent* event)
{
    // Notices still entering are skipped by placeAll(), but their slide reads the stack's width at
    // each step and so follows the new right edge.
    if (watched == m_stack && event->type() == QEvent::Resize)
        placeAll(false);
    return QObject::eventFilter(watched, event);
}

void ToastLayer::onAdded(const Toast& toast)
{
    auto* widget = new ToastWidget(toast, m_stack);
    // Stored before the positions are worked out, so that slotPosition() can find the new widget's
    // real height.
    m_widgets.insert(toast.id, widget);
    const int id = toast.id;
    // Closing only tells the service; the widget goes when the service's signals come back to
    // onLeaving() and onRemoved(). The id is copied because the toast is only a reference.
    connect(widget, &ToastWidget::closeClicked, this, [id] { ToastService::instance()->dismiss(id); });

    // A new notice is first drawn in the first slot and glides down to its own as it slides in.
    const QPoint first = slotPosition(0);
    const QPoint target = slotPosition(qMax(0, ToastService::instance()->slotOf(id)));
    widget->move(target.x() + kSlideOffset, first.y());
    auto* opacity = new QGraphicsOpacityEffect(widget);
    opacity->setOpacity(0.0);
    widget->setGraphicsEffect(opacity);
    m_stack->addNotice(widget);

    auto* group = new QParallelAnimationGroup(widget);
    auto* slide = new QVariantAnimation;
    slide->setDuration(300);
    slide->setStartValue(kSlideOffset);
    slide->setEndValue(0);
    slide->setEasingCurve(QEasingCurve::OutBack);
    // The slide writes x alone and the glide below writes y alone, each keeping the other
    // coordinate, so they can run side by side. Two animations of "pos" would overwrite each
    // other. OutBack overshoots, so the offset dips below 0 before it settles.
    connect(slide, &QVariantAnimation::valueChanged, widget, [this, widget](const QVariant& offset) {
        widget->move(m_stack->width() - kRight - ToastWidget::width + offset.toInt(), widget->y());
    });
    if (target.y() != first.y()) {
        // One frame in the first slot, then the glide a change of slot makes.
        auto* drop = new QSequentialAnimationGroup;
        // The pause and the glide take 266 ms together, so the drop is over before the 300 ms
        // slide ends.
        drop->addPause(16);
        auto* glide = new QVariantAnimation;
        glide->setDuration(250);
        glide->setStartValue(first.y());
        glide->setEndValue(target.y());
        glide->setEasingCurve(QEasingCurve::InOutQuad);
        connect(glide, &QVariantAnimation::valueChanged, widget,
                [widget](const QVariant& y) { widget->move(widget->x(), y.toInt()); });
        drop->addAnimation(glide);
        group->addAnimation(drop);
    }
    auto* fade = new QPropertyAnimation(opacity, "opacity");
    fade->setDuration(300);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::InQuad);
    group->addAnimation(slide);
    group->addAnimation(fade);
    // While this is set placeAll() leaves the widget alone, as a second animation would fight over
    // its position. Slots may change meanwhile, so the end of the entrance clears it and places
    // all notices again.
    widget->setProperty("entering", true);
    connect(group, &QAbstractAnimation::finished, this, [this, widget] {
        widget->setProperty("entering", false);
        placeAll(true);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ToastLayer::onLeaving(int id)
{
    ToastWidget* widget = m_widgets.value(id);
    if (!widget)
        return;
    widget->letKeyboardGo();
    auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    auto* group = new QParallelAnimationGroup(widget);
    auto* slide = new QPropertyAnimation(widget, "pos");
    slide->setDuration(ToastService::leaveMs);
    // No start value is set, so the slide begins wherever the notice stands at that moment; the
    // fade likewise begins at the current opacity.
    slide->setEndValue(widget->pos() + QPoint(kSlideOffset, 0));
    group->addAnimation(slide);
    if (opacity) {
        auto* fade = new QPropertyAnimation(opacity, "opacity");
        fade->setDuration(ToastService::leaveMs);
        fade->setEndValue(0.0);
        group->addAnimation(fade);
    }
    widget->setProperty("leaving", true);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ToastLayer::onRemoved(int id)
{
    // Taking it out of the map ends its part in the layout at once, while deleteLater() keeps the
    // object alive until control is back in the event loop.
    if (ToastWidget* widget = m_widgets.take(id))
        widget->deleteLater();
}

// Moves each notice to its slot, except those entering or leaving, whose own animations have hold
// of their position. Leaving ones still count in slotPosition() for as long as the service lists
// them, so the others do not close the gap early.
void ToastLayer::placeAll(bool animate)
{
    const auto toasts = ToastService::instance()->activeToasts();
    for (int slot = 0; slot < toasts.size(); ++slot) {
        ToastWidget* widget = m_widgets.value(toasts[slot].id);
        if (!widget || toasts[slot].leaving || widget->property("entering").toBool())
            continue;
        const QPoint target = slotPosition(slot);
        if (!animate) {
            widget->move(target);
            continue;
        }
        if (widget->pos() == target)
            continue;
        // Owned by the widget, so a glide still running ends with it; otherwise it deletes itself
        // when it stops.
        auto* glide = new QPropertyAnimation(widget, "pos", widget);
        glide->setDuration(250);
        glide->setEndValue(target);
        glide->setEasingCurve(QEasingCurve::InOutQuad);
        glide->start(QAbstractAnimation::DeleteWhenStopped);
    }
}
