#pragma once

#include "ui/layer_stack.h"

#include <QSet>
#include <qcorotask.h>

class PosState;
class QScrollArea;

// The in-memory log, newest first: a card per entry with its level's mark and colour, its time
// and message, and its details behind a tap. It follows the log as entries come and go, and
// can clear it.
class PrinterLogDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterLogDialog)
public:
    explicit PrinterLogDialog(PosState& state, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    static QCoro::Task<void> show(QWidget* anchor, PosState& state);

private:
    void rebuild();

    PosState& m_state;
    QScrollArea* m_scroll = nullptr;
    QSet<qint64> m_expanded; // entries shown with their details, by time stamp
};
