#pragma once

#include <QLabel>

// A one-line label that cuts its text with an ellipsis when it is too long.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    // Where the text gives way: at its end by default, at its start where the end matters more.
    void setElideMode(Qt::TextElideMode mode) { m_mode = mode; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_mode = Qt::ElideRight;
};
