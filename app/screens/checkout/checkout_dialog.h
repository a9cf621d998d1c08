#pragma once

#include "models/payment_kind.h"
#include "models/stored_word.h"
#include "state/checkout/checkout_entry.h"
#include "ui/layer_stack.h"

#include <QPointer>
#include <qcorotask.h>

class CheckoutCardPane;
class CheckoutCashPane;
class CheckoutKhqrPane;
class CheckoutMembershipPane;
class CheckoutOtherPane;
class CheckoutSummary;
class PosState;
class QWidget;
struct AppTheme;

// Taking payment for the cart: a frame holding the summary column (the total, the tender row and
// the proceed button) and the pane of the chosen tender. Every amount and reference is typed
// through the panes' own pads or the physical keys into a CheckoutEntry, which writes through to
// the checkout at once, so a dialog dismissed by a tap outside leaves what was typed for the next
// opening. The proceed button and Enter follow the one rule of Checkout::proceedCheck. Esc first
// clears what was typed into the active field, then leaves (at once when nothing was typed: a
// prefilled total is not typing).
class CheckoutDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckoutDialog)
public:
    // Prepares the checkout, marks it active while the dialog is open and waits for it to close.
    static QCoro::Task<void> open(QWidget* anchor, PosState& state);

    CheckoutDialog(PosState& state, QWidget* parent);

    const CheckoutEntry& entry() const { return m_entry; }
    QSize sizeHint() const override;

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool rejectByKey() override;

private:
    // The summary column: the total, the tender row and the proceed button.
    CheckoutSummary* buildSummary(bool twoColumns);
    // Every tender's pane in one column; refresh shows the chosen tender's alone.
    QWidget* buildPanes(QWidget* parent, bool twoColumns, bool narrow);
    // A window shorter than the columns scrolls both together.
    void scrollContent(QWidget* content, const AppTheme& theme);
    // Redraws on each change to the checkout or the cart, and closes once nothing is left to pay.
    void followSale();
    void chooseTender(const StoredWord<PaymentKind>& key);
    // One stop of Tab's round through the chosen pane: a field the dialog types into, the quick
    // amounts of the active cash field, or the tender row.
    struct KeyStop {
        CheckoutEntry::Field field = CheckoutEntry::Field::none;
        bool chips = false;
        bool tenders = false;
        bool operator==(const KeyStop&) const = default;
    };
    // The round: the pane's fields, the quick amounts (cash), then the tenders. Empty where the
    // pane's own controls take Tab (the QR and membership panes).
    QList<KeyStop> keyStops() const;
    // Tab (`next`) or Backtab from where the keyboard is to the stop after or before it.
    bool moveKeys(bool next);
    void keysTo(const KeyStop& stop, Qt::FocusReason reason);
    void refresh();
    // Whether the active field holds what the cashier typed (Esc clears it before it leaves).
    bool fieldHoldsTyping() const;
    void proceed();
    static QCoro::Task<void> runProceed(QPointer<CheckoutDialog> self, bool gatewayConfirmed = false);

    PosState& m_state;
    CheckoutEntry m_entry;
    bool m_proceeding = false;
    bool m_cartSaleHeld = false; // the cart's sale has waited in the outbox while this was open

    CheckoutSummary* m_summary = nullptr;
    CheckoutCashPane* m_cashPane = nullptr;
    CheckoutCardPane* m_cardPane = nullptr;
    CheckoutOtherPane* m_otherPane = nullptr;
    CheckoutMembershipPane* m_memberPane = nullptr;
    CheckoutKhqrPane* m_khqrPane = nullptr;
};
