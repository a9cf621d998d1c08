/*
 * Paints a switch over QAbstractButton, which keeps the checked state and answers clicks and keys;
 * the painting reads isChecked() for the track's colour and the knob's side.
 */
#include "ui/kit/toggle_switch.h"

#include "ui/kit/app_theme.h"

#include <QPainter>

namespace {
constexpr int kTrackWidth = 46;
constexpr int kTrackHeight = 26;
constexpr int kKnobInset = 3;
} // namespace

ToggleSwitch::ToggleSwitch(const QColor& onColor, const QColor& offColor, const QColor& knobColor, QWidget* parent)
    : QAbstractButton(parent), m_on(onColor), m_off(offColor), m_knob(knobColor)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const { return {kTrackWidth + 2 * AppTheme::Space::xs, AppTheme::Size::touch}; }

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred in the widget, so the touch area reaches beyond the track.
    const QRectF track((width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? m_on : m_off);
    p.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    // The knob is 26 - 2 * 3 = 20 px across. Its left edge is 3 px into the track when off and 46
    // - 3 - 20 = 23 px when on.
    const qreal knob = kTrackHeight - 2 * kKnobInset;
    const qreal x = isChecked() ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    p.setBrush(m_knob);
    p.drawEllipse(QRectF(x, track.top() + kKnobInset, knob, knob));
}
