#pragma once

#include "ui/layer_stack.h"

#include <QList>
#include <QPointer>

class PosState;
class QLabel;
class QLayout;
class QPushButton;
struct AppTheme;

// The floor plan's choice of how many tables stand in one row of the automatic arrangement.
// The count starts at the store's tablesPerRow (0: follow the table count) and is only applied
// by "Apply Layout": the arrangement switches to "Auto" with that count and a notice says so.
// It ends with the applied count, or with an invalid result when cancelled or dismissed.
class AutoArrangeDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoArrangeDialog)
public:
    static constexpr int maxCount = 20;

    explicit AutoArrangeDialog(PosState& state, QWidget* parent = nullptr);

    // Opens the dialog over `over`'s window; "Apply Layout" arranges the tables before it ends.
    static QCoro::Task<void> openOver(QWidget* over, PosState* state);
    // "Tables auto-arranged (7 items per row)", or "(Auto (Default))" for 0.
    static QString appliedNotice(int count);

    int count() const { return m_count; }
    QSize sizeHint() const override { return {560, QFrame::sizeHint().height()}; }

private:
    // The constructor's parts, top to bottom, below the heading.
    QLayout* buildChoices();
    QLayout* buildCustomCount(const AppTheme& theme);
    QLayout* buildActions(const AppTheme& theme);
    void setCount(int count);
    void refresh();
    void apply();

    QPointer<PosState> m_state;
    bool m_dark = false;
    int m_count = 0;
    QList<QPair<int, QPushButton*>> m_choices; // count 0 first, then 2..10
    QLabel* m_countLabel = nullptr;
    QPushButton* m_minus = nullptr;
    QPushButton* m_plus = nullptr;
};
