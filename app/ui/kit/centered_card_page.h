#pragma once

#include <QFrame>
#include <QWidget>

class QScrollArea;
struct AppTheme;

// A page whose one card sits in the middle of a scrolling, plain background: the card keeps at
// most maxWidth and scrolls when the window is too low for it.
class CenteredCardPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CenteredCardPage)
public:
    CenteredCardPage(int maxCardWidth, QWidget* parent = nullptr);
    QFrame* card() const { return m_card; }
    QScrollArea* scrollArea() const { return m_scroll; }
    void applyTheme(const AppTheme& theme);
    void setCardMargins(int horizontal, int vertical);

private:
    QScrollArea* m_scroll;
    QFrame* m_card;
};
