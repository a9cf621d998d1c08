#pragma once

#include "ui/layer_stack.h"

#include <qcorotask.h>

class PosState;
class QLabel;
class QPushButton;
class QScrollArea;

// The back office's notifications as the store holds them: a type mark, the title (bold while
// unread), the message with its marked words in bold (amounts in red) and the business time.
// An unread one can be marked read, and all can be cleared; the dialog stays open for both and
// shows the list again once the store has reloaded it. It keeps no copy of the list.
class NotificationsDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationsDialog)
public:
    explicit NotificationsDialog(PosState& state, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // Opens the dialog over `anchor`'s window until it is closed or tapped outside.
    static QCoro::Task<void> show(QWidget* anchor, PosState& state);

    // The dialog's width and list height in a window of `window`.
    static int widthFor(QSize window);
    static int listHeightFor(QSize window);

protected:
    bool event(QEvent* event) override;
    bool rejectByKey() override; // Esc closes the list, as a tap outside it does

private:
    void rebuild();
    QWidget* buildRow(int index, QWidget* parent);
    static QCoro::Task<void> markRead(QPointer<NotificationsDialog> self, int id);
    static QCoro::Task<void> clearAll(QPointer<NotificationsDialog> self);

    PosState& m_state;
    QPushButton* m_clearAll = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSize m_builtFor;
};
