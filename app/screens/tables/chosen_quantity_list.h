#pragma once

#include "models/cart_item.h"

#include <QList>
#include <QScrollArea>
#include <functional>

class QLabel;
class QPushButton;
struct AppTheme;

// The cart's lines with a chosen quantity each, set with minus and plus buttons; the move and
// split dialogs choose what leaves the order with it. Rows are the lines themselves, by
// position, in cart order.
class ChosenQuantityList : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChosenQuantityList)
public:
    using Text = std::function<QString(double)>;

    // availableText: the row's "Available Qty" text for the line's quantity; quantityText: how
    // the chosen quantity is written.
    ChosenQuantityList(const QList<CartItem>& lines, Text availableText, Text quantityText, const AppTheme& theme,
                       QWidget* parent = nullptr);

    const QList<double>& chosen() const { return m_chosen; }
    void setChosen(int row, double quantity); // kept within 0 and the line's quantity

    // One step up or down: whole steps, the last one up to the line's quantity when that is not
    // whole (2.5: 0, 1, 2, 2.5 and back 2, 1, 0).
    static double stepUp(double chosen, double available);
    static double stepDown(double chosen);
    // At most three decimals, without trailing zeros or point: 2.5, 3.
    static QString shortQuantity(double quantity);
    // "Available Qty: 2.5" in the interface language.
    static QString availableText(double quantity);
    // A transparent scroll area with thin bars, for lists inside a dialog card.
    static void styleScrollArea(QScrollArea* area, const AppTheme& theme);

signals:
    void chosenChanged();

private:
    void refreshRow(int row);

    QList<CartItem> m_lines;
    QList<double> m_chosen;
    Text m_quantityText;
    QList<QPushButton*> m_minus;
    QList<QPushButton*> m_plus;
    QList<QLabel*> m_values;
};
