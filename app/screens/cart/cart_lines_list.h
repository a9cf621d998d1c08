#pragma once

#include <QFont>
#include <QHash>
#include <QListView>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <optional>

class CartLinesModel;
class PosState;
class QScroller;
struct CartItem;

// The cart's lines as a list that paints only the rows in view. Each row shows the line (name,
// serial, modifiers, comment, unit price, discount, the percent and comment buttons, the
// quantity stepper and the line total; the name and each modifier wrap onto further lines
// rather than being cut, and every button is a finger-sized target) and slides to the left, under a finger or the mouse, to
// uncover its action tiles. A vertical drag scrolls the list with kinetic motion; a horizontal
// one slides the row under it. A row keeps its slide while its line stays the same (product,
// quantity, printed quantity, comment, number of modifiers); any change closes it. From the
// keyboard, Tab walks each row's discount, comment, minus and plus from the top and leaves the list
// after the last; Enter or Space presses the one the ring is on, as a tap does.
class CartLinesList : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartLinesList)
public:
    // The places of a row that answer a tap.
    enum class Part { none, minus, quantity, plus, discount, comment, tile };
    // The tiles behind a row, chosen from what the kitchen has of the line.
    enum class Tile { remove, voidLine, print };

    static constexpr int tileWidth = 80;

    CartLinesList(PosState& state, QWidget* parent = nullptr);

    // Re-reads the order: new rows, changed heights, and a repaint of the rows in view.
    void sync();
    // A thin rule between rows (on a wide screen).
    void setRules(bool rules);
    bool hasRules() const { return m_rules; }

    static QList<Tile> tilesFor(const CartItem& line);
    // The row's slide: 0 closed, down to minus the width of its tiles when open.
    qreal offsetOf(int row) const;
    // Where a part of a row lies, in viewport coordinates (`tile` picks which tile); empty when
    // the row has no such part or is not laid out.
    QRect partRect(int row, Part part, int tile = 0) const;

    // What a row writes, as laid out at the list's width: the name's lines (the size is part of
    // the name), then the lines of each modifier. Nothing of these is cut short.
    QList<QStringList> shownText(int row) const;

    // The amounts a row writes (its total, unit price and discount), each with the box it is
    // written in (viewport coordinates), the text as written there and its font.
    struct Amount {
        QRect box;
        QString text;
        QFont font;
    };
    QList<Amount> amountsShown(int row) const;

    // The row and part the keyboard is on, when it is on one.
    std::optional<QPair<int, Part>> keyboardPart() const;

signals:
    void partTapped(int row, CartLinesList::Part part);
    void tileTapped(int row, CartLinesList::Tile tile);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Slide {
        QString identity;
        int tiles = 0;
        qreal offset = 0;
    };
    void setOffset(int row, qreal offset);
    void tapAt(const QPoint& pos);
    // The parts the keyboard stops at, row by row, each row's from the left.
    QList<QPair<int, Part>> keyStops() const;
    void keyTo(const QPair<int, Part>& stop);

    PosState& m_state;
    CartLinesModel* m_model = nullptr;
    QScroller* m_scroller = nullptr;
    bool m_rules = true;
    QHash<int, Slide> m_slides; // rows that are not closed
    // The gesture under way.
    enum class Gesture { none, undecided, slide, scroll, stopper };
    Gesture m_gesture = Gesture::none;
    QPoint m_pressAt;
    int m_pressRow = -1;
    qreal m_slideStart = 0;
    std::optional<QPair<int, Part>> m_keyStop;
};
