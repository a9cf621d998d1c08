/*
 * Declares a widget of fixed size whose show and hide events run the timer that advances the angle
 * its paint event reads.
 */
#pragma once

#include <QColor>
#include <QWidget>

// A ring turning in one colour, for "busy" states.
class BusySpinner : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusySpinner)
public:
    BusySpinner(int diameter, const QColor& color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    QColor m_color;
    // In degrees, kept from 0 to 359.
    int m_angle = 0;
    // The running timer's id, 0 while none runs.
    int m_timer = 0;
};
