#pragma once

#include "ui/layer_stack.h"

#include <QPointer>
#include <nlohmann/json.hpp>
#include <qcorotask.h>

class PosState;
class QLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SlowWaitLine;
struct AppTheme;

// The sales history: the orders of the open shift or of a range of days, searched by order
// number or cashier, with their count and total, each as a card that opens its receipt or starts
// its void. The list, the filter and the search live in the store; the sheet keeps no list of its
// own, and its cards are built as they scroll into view.
class SalesHistorySheet : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesHistorySheet)
public:
    using Json = nlohmann::ordered_json;
    static constexpr int cardBatch = 30;

    // `screen` is the sale screen the receipt, void and report dialogs and notices stand over.
    SalesHistorySheet(PosState& state, QWidget* screen, QWidget* parent = nullptr);
    QRect placement(const QSize& area) const override;

    // Starts a fresh read of the list and opens the sheet over `screen` until it is closed.
    static QCoro::Task<void> show(QWidget* screen, PosState& state);

protected:
    bool event(QEvent* event) override;
    bool rejectByKey() override; // Esc closes the sheet

private:
    QLayout* buildHeader(const AppTheme& theme);
    QLayout* buildFilterChips(const AppTheme& theme);
    QWidget* buildRangeRow(const AppTheme& theme);
    QWidget* buildSearch(const AppTheme& theme);
    QWidget* buildList(const AppTheme& theme);
    void refreshFilters();
    void scheduleList();
    void rebuildList();
    void addCards(int count);
    QWidget* buildSummary(QWidget* parent);
    QWidget* buildCard(const Json& order, QWidget* parent);
    static QCoro::Task<void> pickRange(QPointer<SalesHistorySheet> self);
    static QCoro::Task<void> openReceipt(QPointer<SalesHistorySheet> self, Json order, bool canVoid);
    static QCoro::Task<void> startVoid(QPointer<SalesHistorySheet> self, int orderId);

    PosState& m_state;
    QPointer<QWidget> m_screen;
    QPushButton* m_shiftChip = nullptr;
    QPushButton* m_rangeChip = nullptr;
    QPushButton* m_rangeRow = nullptr;
    QLineEdit* m_search = nullptr;
    QScrollArea* m_scroll = nullptr;
    SlowWaitLine* m_slow = nullptr;
    QVBoxLayout* m_cards = nullptr;
    int m_built = 0;
    bool m_listPending = false;
};
