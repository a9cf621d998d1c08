#pragma once

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

class ElidedLabel;
class PosState;
class QLabel;
class QPushButton;

// The bar below the floor plan's tables that leads through merging: first the source tables,
// then the target, then the merge itself. It follows the store's merge fields and shows itself
// only while merge mode is on.
class MergeBar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MergeBar)
public:
    explicit MergeBar(PosState& state, QWidget* parent = nullptr);

    // Shows "Merging tables...", runs the merge and shows how it ended. The store may outlive
    // the bar (the floor plan is rebuilt on every change), so the run holds only the store.
    static QCoro::Task<void> runMerge(QPointer<PosState> state);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void onTextButton();
    void onMainButton();

    PosState& m_state;
    bool m_stale = false;
    QLabel* m_title = nullptr;
    ElidedLabel* m_status = nullptr;
    QPushButton* m_textButton = nullptr;
    QPushButton* m_mainButton = nullptr;
};
