#pragma once

#include <QAbstractButton>
#include <QColor>

// An on/off switch: a rounded track with a round knob, filled with `onColor` while checked. The
// target is a finger high even though the track is smaller.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToggleSwitch)
public:
    ToggleSwitch(const QColor& onColor, const QColor& offColor, const QColor& knobColor, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_on, m_off, m_knob;
};
