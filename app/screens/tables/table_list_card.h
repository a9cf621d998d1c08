#pragma once

#include "models/table_model.h"

#include <QWidget>

class PosState;

// One table of the list: badge, name, status, the bills badge and the check when highlighted.
// Tab reaches it and Enter or Space chooses it, as a tap does; then it wears the focus ring.
class TableListCard : public QWidget {
public:
    TableListCard(PosState& state, const TableModel& table, QWidget* parent);

    // The card stays and shows another table, or the same one after a refresh.
    void setTable(const TableModel& table);
    // What the card writes under the name: the status, and the bills badge (empty below two bills).
    QString statusText() const;
    QString billsText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PosState& m_state;
    TableModel m_table;
};
