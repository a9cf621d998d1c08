#pragma once

#include "models/table_model.h"
#include "ui/layer_stack.h"

#include <QList>
#include <nlohmann/json.hpp>

struct AppTheme;
class PosState;
class QScrollArea;

// The open orders of one table, one card each; a tap, or Enter on the card the keyboard is on,
// loads that order into the cart. What it shows is fixed when it opens.
class OrderSelectionDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderSelectionDialog)
public:
    using Json = nlohmann::ordered_json;

    OrderSelectionDialog(PosState& state, const TableModel& table, const QList<Json>& orders,
                         QWidget* parent = nullptr);

    QSize sizeHint() const override { return {448, QFrame::sizeHint().height()}; }

    // Opens the dialog over `anchor`'s window and returns at once.
    static void show(QWidget* anchor, PosState& state, const TableModel& table, const QList<Json>& orders);

    // "2x Iced Latte, 2x Cake": modifier rows left out, cut to 57 characters and "..." past 60.
    static QString summaryOf(const Json& order);
    // "$" and the order's "subTotal" with two decimals, whatever the base currency.
    static QString totalOf(const Json& order);

protected:
    // Up and Down move between the cards; Enter or Space on one chooses it; Esc closes.
    void keyPressEvent(QKeyEvent* event) override;
    bool acceptByKey() override;
    bool rejectByKey() override;

private:
    QScrollArea* buildCardList(const QList<Json>& orders, const AppTheme& theme);
    void choose(int orderId);
    void stepFrom(QWidget* card, int step);

    PosState& m_state;
    TableModel m_table;
    QList<QWidget*> m_cards;
    QScrollArea* m_scroll = nullptr;
};
