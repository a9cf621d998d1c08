#pragma once

#include <QColor>
#include <QWidget>

// A dimmed layer over the floor plan that takes every pointer event.
class FloorPlanCover : public QWidget {
public:
    explicit FloorPlanCover(QWidget* parent);
    void setShade(const QColor& shade);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_shade;
};
