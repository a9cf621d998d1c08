/*
 * Puts a message label on the layer stack as a notice, keeps it centred near the bottom through an
 * event filter, and deletes it after the given time. The placer is the label's child, so both go
 * together.
 */
#include "ui/snack_bar.h"

#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace {
// Keeps the bar at the bottom when the window changes size.
class BottomPlacer : public QObject {
public:
    BottomPlacer(QLabel* bar, QWidget* stack) : QObject(bar), m_bar(bar), m_stack(stack)
    {
        stack->installEventFilter(this);
        place();
    }
    void place()
    {
        // A stack 1000 wide gives a bar of 720, one of 500 gives 468. The width is fixed first
        // because the wrapped height, and so the top edge, depends on it.
        const int width = qMin(m_stack->width() - 32, 720);
        m_bar->setFixedWidth(qMax(width, 200));
        m_bar->adjustSize();
        m_bar->move((m_stack->width() - m_bar->width()) / 2, m_stack->height() - m_bar->height() - 16);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_stack && event->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    QLabel* m_bar;
    QWidget* m_stack;
};
} // namespace

void SnackBar::show(LayerStack* stack, const QString& text, const QColor& background, int durationMs)
{
    if (!stack)
        return;
    auto* bar = new QLabel(text);
    bar->setObjectName(QStringLiteral("snackBar"));
    bar->setWordWrap(true);
    Look::snackBar(bar, background);
    stack->addNotice(bar);
    new BottomPlacer(bar, stack);
    // With the bar as context, the timer does nothing if the bar is gone earlier.
    QTimer::singleShot(durationMs, bar, &QObject::deleteLater);
}
