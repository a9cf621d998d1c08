#pragma once

#include "screens/checkout/checkout_field.h"

#include <QColor>

class QLabel;

// The checkout's pane for any tender that is not built in: a header in the tender's own colour,
// the account the money goes to, what is due and the reference the tender may require.
class CheckoutOtherPane : public CheckoutFieldPane {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckoutOtherPane)
public:
    CheckoutOtherPane(PosState& state, CheckoutEntry& entry);

    void refresh(const QString& due);

protected:
    // The active reference rings in the tender's own colour.
    QColor ring() const override { return m_ink; }

private:
    QWidget* buildHeader();
    QWidget* buildAccount();

    CheckoutField m_reference;
    QLabel* m_total = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_kick = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_code = nullptr;
    QWidget* m_accountBox = nullptr;
    QLabel* m_account = nullptr; // the account's name
    QWidget* m_numberRow = nullptr;
    QLabel* m_number = nullptr;
    QLabel* m_note = nullptr;
    QString m_look; // the look the header was last given
    QColor m_ink;   // the tender's colour, for its reference field's ring
};
