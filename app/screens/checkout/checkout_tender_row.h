#pragma once

#include "models/payment_kind.h"
#include "models/stored_word.h"
#include "ui/kit/app_icons.h"

#include <QColor>
#include <QList>
#include <QScrollArea>

struct AppTheme;
class PosState;
class QPushButton;

// The checkout's tender tiles: equal tiles in one row as wide as the row allows, scrolling
// sideways when they do not fit, the chosen one filled. Taps leave the keys with the pane; the
// keyboard reaches the row by Tab, moves along it by the arrows and chooses by Enter or Space.
class CheckoutTenderRow : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckoutTenderRow)
public:
    // `twoColumns`: the dialog's wide layout, for a first placing before the row has a width.
    CheckoutTenderRow(PosState& state, bool twoColumns, QWidget* parent = nullptr);

    // A back-office tender's colour text ("#RRGGBB" or "AARRGGBB", "#" anywhere): six digits
    // are opaque, any other count is read as it stands; empty or unreadable gives `fallback`.
    static QColor tenderColour(const QString& text, const QColor& fallback);
    // A back-office tender's icon from its icon name, else its type ("Custom" without one).
    static AppIcons::Kind tenderIcon(const QString& icon, const QString& type);

    // Follows the checkout's tenders and its chosen one.
    void refresh();
    // The chosen tab takes the focus.
    void focusTenders();

signals:
    // A tile was chosen, by a tap or the keys.
    void chosen(StoredWord<PaymentKind> key);
    // The keys leave the row for the pane.
    void keysLeave(Qt::FocusReason reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeTenders();
    // A tile's icon and name in the tender's colour, or white on the chosen one.
    static void dressTender(QPushButton* button, const AppTheme& theme);
    bool tenderKey(QPushButton* tab, int key);

    PosState& m_state;
    bool m_twoColumns;
    QWidget* m_box = nullptr;
    QList<QPushButton*> m_tenders;
};
