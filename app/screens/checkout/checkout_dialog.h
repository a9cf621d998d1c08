#pragma once

#include "state/checkout/checkout_entry.h"
#include "ui/kit/app_icons.h"
#include "ui/layer_stack.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
#include <qcorotask.h>

struct AppTheme;
class CheckoutKhqrPane;
class PosState;
class CheckoutMembershipPane;
class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

// Taking payment for the cart: the total, the tender row, the pane of the chosen tender and the
// proceed button. Every amount and reference is typed through the dialog's own pads or the
// physical keys into a CheckoutEntry, which writes through to the checkout at once, so a dialog
// dismissed by a tap outside leaves what was typed for the next opening. The proceed button and
// Enter follow the one rule of Checkout::proceedCheck. Esc first clears what was typed into the
// active field, then leaves (at once when nothing was typed: a prefilled total is not typing).
class CheckoutDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckoutDialog)
public:
    // Prepares the checkout, marks it active while the dialog is open and waits for it to close.
    static QCoro::Task<void> open(QWidget* anchor, PosState& state);

    CheckoutDialog(PosState& state, QWidget* parent);

    // A back-office tender's colour text ("#RRGGBB" or "AARRGGBB", "#" anywhere): six digits
    // are opaque, any other count is read as it stands; empty or unreadable gives `fallback`.
    static QColor tenderColour(const QString& text, const QColor& fallback);
    // A back-office tender's icon from its icon name, else its type ("Custom" without one).
    static AppIcons::Kind tenderIcon(const QString& icon, const QString& type);

    const CheckoutEntry& entry() const { return m_entry; }
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool rejectByKey() override;

private:
    QWidget* buildSummaryColumn();
    QWidget* buildCashPane();
    struct FieldBox {
        QPushButton* box = nullptr;
        QLabel* caption = nullptr;
        QLabel* value = nullptr;
        QPushButton* clear = nullptr;
    };
    FieldBox buildField(CheckoutEntry::Field field, const QString& caption, const QString& name, QWidget* parent);
    QWidget* buildCardPane();
    QWidget* buildOtherPane();
    QWidget* buildOtherHeader(QWidget* pane);
    QWidget* buildOtherAccount(QWidget* pane);
    QWidget* buildLetterKeyboard(QWidget* parent);
    QWidget* buildKeypad(QWidget* parent);
    void refreshCard();
    void refreshOther();
    void rebuildTenders();
    // Equal tiles in one row as wide as the row allows, scrolling sideways when they do not fit.
    void placeTenders();
    // A tile's icon and name in the tender's colour, or white on the chosen one.
    static void dressTender(QPushButton* button, const AppTheme& theme);
    // The keyboard's way through the tender tabs: the chosen tab takes the focus from the pane,
    // arrows move it along the row, and Enter or Space chooses, handing the keys back to the pane.
    void focusTenders();
    bool tenderKey(QPushButton* tab, int key);
    void rebuildQuickCash();
    void refresh();
    void applyFieldLooks();
    // Whether the active field holds what the cashier typed (Esc clears it before it leaves).
    bool fieldHoldsTyping() const;
    void proceed();
    static QCoro::Task<void> runProceed(QPointer<CheckoutDialog> self, bool gatewayConfirmed = false);

    PosState& m_state;
    CheckoutEntry m_entry;
    bool m_twoColumns = true;
    bool m_proceeding = false;
    bool m_cartSaleHeld = false; // the cart's sale has waited in the outbox while this was open

    QLabel* m_total = nullptr;
    QScrollArea* m_tenderRow = nullptr;
    QWidget* m_tenderBox = nullptr;
    QList<QPushButton*> m_tenders;
    QPushButton* m_proceed = nullptr;
    QLabel* m_error = nullptr;

    QWidget* m_cashPane = nullptr;
    QWidget* m_otherPane = nullptr;
    CheckoutMembershipPane* m_memberPane = nullptr;
    CheckoutKhqrPane* m_khqrPane = nullptr;
    QWidget* m_otherRefBox = nullptr;
    QLabel* m_otherTotal = nullptr;
    QWidget* m_otherHeader = nullptr;
    QLabel* m_otherIcon = nullptr;
    QLabel* m_otherKick = nullptr;
    QLabel* m_otherName = nullptr;
    QLabel* m_otherCode = nullptr;
    QWidget* m_otherAccountBox = nullptr;
    QLabel* m_otherAccount = nullptr; // the account's name
    QWidget* m_otherNumberRow = nullptr;
    QLabel* m_otherNumber = nullptr;
    QLabel* m_otherNote = nullptr;
    QString m_otherColour; // the look the header was last given
    QColor m_otherInk;     // the tender's colour, for its reference field's ring
    QWidget* m_cardPane = nullptr;
    QWidget* m_letters = nullptr;
    QWidget* m_cardKeypad = nullptr;
    QLabel* m_cashDue = nullptr;
    QMap<CheckoutEntry::Field, FieldBox> m_fields;
    QWidget* m_quickBox = nullptr;
    QList<QPushButton*> m_quick;
    QList<double> m_quickValues;
    int m_quickCurrency = -1;
    double m_quickTotal = -1;
    QLabel* m_received = nullptr;
    QLabel* m_change = nullptr;
};
