#pragma once

#include <QLabel>

// A one-line label that cuts its text with an ellipsis when it is too long.
class ElidedLabel : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLabel)
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    // Where the text gives way: at its end by default, at its start where the end matters more.
    void setElideMode(Qt::TextElideMode mode)
    {
        m_mode = mode;
        update();
    }
    // Keeps the text's last `count` characters whole and cuts what stands before them at its
    // end ("Ground Fl… - T1"); only when even they do not fit is the whole text cut at its start.
    void setKeptEnd(int count)
    {
        m_keptEnd = count;
        update();
    }
    // The text as painted at the label's present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_mode = Qt::ElideRight;
    int m_keptEnd = 0;
};
