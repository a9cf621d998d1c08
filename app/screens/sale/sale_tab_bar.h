#pragma once

#include <QWidget>

class PosState;

// The narrow layout's two tabs, "Items" and "Ticket": the chosen one's icon and label painted
// in the brand's gradient, the other at half strength, a 3 px indicator under the chosen one,
// and on the ticket's receipt icon a red badge with the sum of the cart's quantities.
class SaleTabBar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaleTabBar)
public:
    static constexpr int barHeight = 56;

    explicit SaleTabBar(PosState& state, QWidget* parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    // The ticket tab's box, in this widget's coordinates: where a product flies to.
    QRect ticketTabRect() const;
    // The badge text ("" when the cart is empty); re-read on refresh().
    QString badgeText() const { return m_badge; }
    void refresh();

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QSize sizeHint() const override { return {320, barHeight}; }

private:
    PosState& m_state;
    int m_current = 0;
    QString m_badge;
    QString m_language;
    QString m_labels[2];
};
