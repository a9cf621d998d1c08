#pragma once

#include <QWidget>

class QFrame;

// Places one card in the middle at the width it may have and the height its content needs for
// that width, and asks its scroll area for room when the window is too low. The card is placed
// by hand because a box layout would ask the card's height for the full row width, which is
// wrong for content whose height depends on its width (the keypad, wrapped texts).
class CardHolder : public QWidget {
public:
    CardHolder(QFrame* card, int maxWidth, QWidget* parent = nullptr);
    void place();

    static constexpr int hMargin = 16;
    static constexpr int vMargin = 24;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFrame* m_card;
    int m_maxWidth;
};
