#pragma once

#include <QColor>
#include <QLabel>

// A one-line label drawn at the largest type size from `largest` down to `smallest` that fits its
// width, cut with an ellipsis below that. It fits at paint time, so its size is right from the
// first frame and follows every resize.
class FittedLabel : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FittedLabel)
public:
    FittedLabel(int largestPixelSize, int smallestPixelSize, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    // The size the text is drawn at for the label's current width.
    int fittedPixelSize() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont fontAt(int pixelSize) const;

    int m_largest;
    int m_smallest;
    QColor m_color;
};
