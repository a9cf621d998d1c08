#pragma once

#include <QWidget>

class CartLinesModel;
class PosState;
class QLabel;
class QListView;

// The cart side of the sale screen in its plain form: the order's place, its lines (name,
// quantity and price, line total) and the total. A cart change updates only the rows and the
// two texts; rows are painted only while in view, so a long order stays cheap.
class CartLinesView : public QWidget {
    Q_OBJECT
public:
    explicit CartLinesView(PosState& state, QWidget* parent = nullptr);

    QListView* list() const { return m_list; }
    // Re-reads the order; cheap when the theme and language did not change.
    void refresh();

private:
    void applyTheme();

    PosState& m_state;
    int m_darkState = -1;
    QString m_language;
    QLabel* m_title = nullptr;
    QLabel* m_place = nullptr;
    QListView* m_list = nullptr;
    CartLinesModel* m_model = nullptr;
    QLabel* m_totalLabel = nullptr;
    QLabel* m_total = nullptr;
};
