#include "ui/kit/look_ring.h"

#include "ui/kit/look.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <algorithm>

using T = AppTheme;

namespace {
constexpr char ownRingKey[] = "lookOwnRing";

// The ring itself: a see-through child laid over the whole control, last of its children, so it
// moves, clips and hides with the control and a grab of the control shows it.
class RingOverlay : public QWidget {
public:
    RingOverlay()
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QWidget* control = parentWidget();
        if (!control)
            return;
        constexpr double pen = 3;
        // Inside the ring a line of the page's ground parts it from the control's own colour: on
        // a fill near the ring's (an orange button) the ring alone hardly shows, the line does.
        constexpr double gap = 2;
        // A control that keeps a margin round what it paints (a full-width row) has the ring there.
        const QMargins m = control->contentsMargins();
        const QRectF edge = QRectF(rect()).adjusted(m.left(), m.top(), -m.right(), -m.bottom());
        const QRectF ring = edge.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
        const double radius = std::max(0.0, std::min(cornerOf(control, edge), edge.height() / 2) - pen / 2);
        const double inset = (pen + gap) / 2;
        const QRectF parting = ring.adjusted(inset, inset, -inset, -inset);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Look::current().surface, gap));
        p.drawRoundedRect(parting, std::max(0.0, radius - inset), std::max(0.0, radius - inset));
        p.setPen(QPen(Look::current().focusRing, pen));
        p.drawRoundedRect(ring, radius, radius);
    }

private:
    // The control's corner as its look gave it: round ones are half their diameter.
    static double cornerOf(const QWidget* control, const QRectF& edge)
    {
        for (const char* round : {"round", "stepper"})
            if (const QVariant d = control->property(round); d.isValid())
                return d.toString().toDouble() / 2;
        if (control->property("chip").isValid())
            return edge.height() / 2;
        if (const QVariant r = control->property("radius"); r.isValid())
            return r.toString().toDouble();
        return T::Radius::control;
    }
};

// Whether the kit draws the ring over `widget`: a control the keyboard reaches by Tab that shows
// its focus no other way.
bool wearsOverlay(const QWidget* widget)
{
    if (!widget || widget->isWindow() || !(widget->focusPolicy() & Qt::TabFocus)
        || widget->property(ownRingKey).toBool())
        return false;
    return !qobject_cast<const QLineEdit*>(widget) && !qobject_cast<const QTextEdit*>(widget)
        && !qobject_cast<const QPlainTextEdit*>(widget) && !qobject_cast<const QAbstractSpinBox*>(widget)
        && !qobject_cast<const QComboBox*>(widget);
}

class FocusFollower : public QObject {
public:
    static FocusFollower* instance()
    {
        static FocusFollower* one = [] {
            auto* f = new FocusFollower(qApp);
            qApp->installEventFilter(f);
            QObject::connect(qApp, &QApplication::focusChanged, f, [f](QWidget* old, QWidget* now) {
                if (old && old->property(ownRingKey).toBool())
                    old->update();
                f->m_control = now;
                f->refresh();
            });
            return f;
        }();
        return one;
    }

    bool keys() const { return m_keys; }
    // The key being handled is the one that brought the ring back.
    bool revealing() const { return m_revealing; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            // A key press is seen again on its way (window, control, the parents it goes on to):
            // the first sighting decides, and the key's release (or the next turn of the event
            // loop) ends it.
            if (!m_keys) {
                m_keys = true;
                m_revealing = true;
                QTimer::singleShot(0, this, [this] { m_revealing = false; });
                refresh();
            }
            break;
        case QEvent::KeyRelease: m_revealing = false; break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            if (m_keys) {
                m_keys = false;
                m_revealing = false;
                refresh();
            }
            break;
        case QEvent::Resize:
            if (watched == m_control && m_ring && m_ring->parentWidget() == m_control)
                m_ring->setGeometry(m_control->rect());
            break;
        case QEvent::ChildAdded:
            // A child added later would lie over the ring.
            if (watched == m_control && m_ring && m_ring->isVisible())
                QTimer::singleShot(0, m_ring, [ring = m_ring] { ring->raise(); });
            break;
        default: break;
        }
        return false;
    }

private:
    using QObject::QObject;

    void refresh()
    {
        QWidget* control = m_control;
        if (control && control->property(ownRingKey).toBool())
            control->update();
        if (!m_keys || !wearsOverlay(control)) {
            if (m_ring)
                m_ring->hide();
            return;
        }
        if (!m_ring)
            m_ring = new RingOverlay;
        if (m_ring->parentWidget() != control)
            m_ring->setParent(control);
        m_ring->setGeometry(control->rect());
        m_ring->raise();
        m_ring->show();
        m_ring->update();
    }

    bool m_keys = false;
    bool m_revealing = false;
    QPointer<QWidget> m_control;
    QPointer<RingOverlay> m_ring;
};
} // namespace

namespace Look {
void followFocus()
{
    if (qApp)
        FocusFollower::instance();
}

bool keyboardInUse() { return qApp && FocusFollower::instance()->keys(); }

bool ringShown(const QWidget* widget) { return widget && widget->hasFocus() && keyboardInUse(); }

bool ringWasShown(const QWidget* widget) { return ringShown(widget) && !FocusFollower::instance()->revealing(); }

void ownRing(QWidget* widget) { widget->setProperty(ownRingKey, true); }
} // namespace Look
