#pragma once

#include "ui/layer_stack.h"

#include <QPointer>
#include <nlohmann/json.hpp>
#include <qcorotask.h>

class PosState;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QWidget;
class OrderPassGrid;
class SlowWaitLine;

// The branch's unpaid order passes as cards; a tap loads that pass's order into the cart. It
// keeps no copy of the passes: every redraw reads the store's list, fetched again on opening and
// on the refresh button.
class OrderPassListDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderPassListDialog)
public:
    using Json = nlohmann::ordered_json;

    explicit OrderPassListDialog(PosState& state, QWidget* parent = nullptr);

    // Opens the dialog over `anchor`'s window and returns at once.
    static void show(QWidget* anchor, PosState& state);

    // Below 600 logical pixels the screen is narrow: one column, else three.
    static bool isNarrow(int screenWidth) { return screenWidth < 600; }
    // "HH:mm" of the order's "orderDate" in UTC+7; now when the date is absent or empty.
    static QString timeOf(const Json& order);

    bool isLoading() const { return m_loading; }
    int columnCount() const;
    // Starts a fetch and shows the spinner until it ends (the refresh button does this).
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> fetch(int generation);
    void redraw();
    void fitToScreen();
    int screenWidth() const;
    int screenHeight() const;
    void choose(const QString& passCode);

    PosState& m_state;
    bool m_loading = true;
    bool m_started = false;
    int m_generation = 0;
    QPointer<QWidget> m_watched;
    QStackedWidget* m_body = nullptr;
    SlowWaitLine* m_slow = nullptr;
    QWidget* m_close = nullptr;
    const int m_titleHeight = 36;
    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    OrderPassGrid* m_grid = nullptr;
};
