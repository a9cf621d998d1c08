#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class AppTheme;
class QAbstractScrollArea;

// Over one side of a row that scrolls sideways, a fade into the ground with a chevron, shown while
// more of the row lies beyond that side: a row cut by its pane says that it goes on. A tap on it
// moves the row most of its width that way; elsewhere a finger drags the row as before.
class EdgeFade : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EdgeFade)
public:
    // A fade on each side of `area`, painted on the theme's card.
    static void attach(QAbstractScrollArea* area, const AppTheme& theme);

    Qt::Edge edge() const { return m_edge; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    EdgeFade(QAbstractScrollArea* area, Qt::Edge edge, const AppTheme& theme);
    void follow();

    QPointer<QAbstractScrollArea> m_area;
    Qt::Edge m_edge;
    QColor m_ground;
    QColor m_ink;
};
