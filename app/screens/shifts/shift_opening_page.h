#pragma once

#include <QIcon>
#include <QWidget>
#include <optional>

class AmountField;
class BusySpinner;
class CenteredCardPage;
class EmblemBadge;
class ErrorBox;
class PosState;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SlowWaitLine;

// What the sale screen shows while the signed-in cashier has no open shift: one card asking for
// the opening float in dollars and in riel, with the buttons to open the shift and to sign out.
// While the open shift could not be read it says so and offers to read it again, never to open
// one (the back office may hold one).
// The sale screen makes it once and keeps it, so the two amounts keep what was typed (both start
// at "0"). It listens only to the parts it shows (shifts, settings, store profile, session) and
// does nothing on their changes while hidden.
class ShiftOpeningPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShiftOpeningPage)
public:
    explicit ShiftOpeningPage(PosState& state, QWidget* parent = nullptr);

    // An amount as typed: a decimal number, with empty text and text that is no number read as
    // 0. A negative or endless amount is refused: errorKey then names the text that says why.
    struct Reading {
        double value = 0;
        QString errorKey;
    };
    static Reading readAmount(const QString& text);

    QLineEdit* usdInput() const;
    QLineEdit* khrInput() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The card's parts, top to bottom.
    void buildHeading(QVBoxLayout* column, QWidget* card);
    void buildCashier(QVBoxLayout* column, QWidget* card);
    void buildAmounts(QVBoxLayout* column, QWidget* card);
    void buildExchangeLine(QVBoxLayout* column, QWidget* card);
    void buildButtons(QVBoxLayout* column, QWidget* card);
    void _openShift();
    void _logout();
    void onPartChanged();
    void refresh();
    void applyTheme(bool dark);
    void placeFields(bool dollarBase);

    PosState& m_state;
    bool m_stale = true;
    std::optional<bool> m_themeDark;
    std::optional<bool> m_dollarFirst;
    QString m_errorKey;

    CenteredCardPage* m_cardPage;
    EmblemBadge* m_lock;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_cashierLabel;
    QLineEdit* m_cashier;
    QLabel* m_cashLabel;
    QHBoxLayout* m_fieldRow;
    AmountField* m_usd;
    AmountField* m_khr;
    QWidget* m_exchange;
    QLabel* m_exchangeIcon;
    QLabel* m_exchangeText;
    ErrorBox* m_error;
    QPushButton* m_open;
    QIcon m_openIcon; // made once per theme: a refresh comes with every change of the state
    std::optional<bool> m_openIconShown;
    BusySpinner* m_spinner;
    SlowWaitLine* m_slow;
    QPushButton* m_logout;
};
