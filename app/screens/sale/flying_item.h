#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QWidget>

class QTimer;

// A product's round picture flying from its tile to the cart along an arc, turning once,
// shrinking to a quarter and fading over the last fifth. It is a small square over the window
// that moves and shrinks with the picture, so each frame repaints only where the picture was and
// where it is; the disc and its shadow are drawn once into pictures that each frame only places.
// It takes no taps, changes nothing and deletes itself when it lands, also when the sale screen
// is gone.
class FlyingItem : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlyingItem)
public:
    static constexpr int durationMs = 600;
    // A little under a frame of a 60 Hz screen, so that a frame that comes a millisecond or two
    // late (timers wake to the millisecond) still lands before the next refresh.
    static constexpr int frameMs = 15;
    static constexpr int diameter = 50;
    // The square the flight occupies at full size: the circle and its shadow below it.
    static constexpr int side = diameter + 14;

    struct Frame {
        QPointF centre;
        qreal scale = 1;
        qreal turns = 0; // whole turns so far, clockwise
        qreal opacity = 1;
    };
    // Where the picture stands at eased progress t (0..1) between the two window points.
    static Frame frameAt(qreal t, QPointF start, QPointF end);
    // The eased progress after `elapsed` of the flight's time (0..1).
    static qreal easedProgress(qreal linear);

    // Starts a flight over `host`'s window between two points in global coordinates.
    static FlyingItem* launch(QWidget* host, QPointF globalStart, QPointF globalEnd, const QString& pictureAddress);

    qreal progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FlyingItem(QWidget* window, QPointF start, QPointF end, const QString& pictureAddress);
    void moveToProgress(qreal progress);
    void drawDisc();

    QPointF m_start, m_end;
    QString m_address;
    qreal m_progress = 0;
    QPointF m_offset; // the picture's centre inside the square
    QPixmap m_disc;   // the circle with the picture or the cup, and its ring
    QPixmap m_shadow;
    bool m_discHasPicture = false;
    QElapsedTimer m_clock;
    QTimer* m_frames = nullptr;
};
