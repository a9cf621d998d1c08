#include "ui/kit/wheel_focus.h"

#include <QEvent>
#include <QWidget>

namespace {
class WheelGate : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || static_cast<QWidget*>(watched)->hasFocus())
            return false;
        // Ignored, the wheel goes on to the widgets around the control: the page scrolls.
        event->ignore();
        return true;
    }
};
} // namespace

void WheelFocus::onlyWhileFocused(QWidget* control)
{
    // Not Qt's wheel focus: a wheel passing over the control must not take the focus, and with it
    // the value.
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(new WheelGate(control));
}
